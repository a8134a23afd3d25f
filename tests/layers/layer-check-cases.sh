#!/usr/bin/env bash
# Runs the layer check over a small tree per case (the including file, and the files it names where
# they matter) and compares its verdict with the expected one.
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file in the tree | the line it holds | expected: pass or fail | other files in the tree
cases=(
  'platform/threads/Thread.h|#include "engine/values/Value.h"|fail'
  # Every spelling of a path names the file it resolves to, relative to the including file's folder first.
  'platform/files/FileTrust.cpp|#include "../sockets/SocketTable.h"|fail|platform/sockets/SocketTable.h'
  'platform/files/FileTrust.cpp|#include "./../sockets/SocketTable.h"|fail|platform/sockets/SocketTable.h'
  'platform/files/FileTrust.cpp|#include "platform//sockets/SocketTable.h"|fail|platform/sockets/SocketTable.h'
  'platform/files/FileTrust.cpp|#include "platform/./sockets/../sockets/SocketTable.h"|fail'
  'platform/files/FileTrust.cpp|#include <platform/sockets/SocketTable.h>|fail|platform/sockets/SocketTable.h'
  'platform/files/FileTrust.cpp|#include <platform//system/ShellExecute.h>|fail'
  'platform/files/FileTrust.cpp|#include "../../platform/libraries/DynamicLibrary.h"|fail'
  'charts/view2d/View.cpp|#include "../../app/gridview/CommonGridView.h"|fail|app/gridview/CommonGridView.h'
  'charts/view2d/View.cpp|#include "../../app/document/VelmoraDoc.h"|pass|app/document/VelmoraDoc.h'
  'engine/manager/Manager.cpp|#include <columns//models/Model.h>|fail'
  'engine/manager/Manager.cpp|#include "../../columns/base/Column.h"|pass|columns/base/Column.h'
  'platform/libraries/DynamicLibrary.cpp|#include "../files/FileTrust.h"|pass|platform/files/FileTrust.h'
  # A name found beside the including file is that file, whatever the root holds under the same name.
  'platform/files/FileTrust.cpp|#include "FileDescriptor.h"|pass|platform/files/FileDescriptor.h'
  'platform/files/FileTrust.cpp|#include "sockets/SocketTable.h"|pass|platform/files/sockets/SocketTable.h platform/sockets/SocketTable.h'
  # A header made at build time counts as the folder of its template (configure_file in its CMakeLists.txt).
  'platform/system/ProgramVersion.cpp|#include "platform/Version.h"|pass|platform/system/Version.h.in platform/system/CMakeLists.txt'
  'platform/files/FileTrust.cpp|#include "platform/Version.h"|fail|platform/system/Version.h.in platform/system/CMakeLists.txt'
  # Every platform folder has its place: the bottom ones see no other, the others what they are built on.
  'platform/text/Text.cpp|#include "platform/files/FileDescriptor.h"|fail'
  'platform/text/Text.cpp|#include "platform/threads/Thread.h"|fail'
  'platform/threads/Thread.cpp|#include "platform/sockets/SocketTable.h"|fail'
  'platform/threads/Thread.cpp|#include "platform/files/FileDescriptor.h"|fail'
  'platform/files/FileTrust.cpp|#include "platform/threads/Thread.h"|fail'
  'platform/files/FileTrust.cpp|#include "platform/registry/Registry.h"|fail'
  'platform/files/FileTrust.cpp|#include "platform/text/Text.h"|pass'
  'platform/messages/Messages.cpp|#include "platform/threads/Thread.h"|pass'
  'platform/messages/Messages.cpp|#include "platform/files/FileDescriptor.h"|fail'
  'platform/profile/ProfileFile.cpp|#include "platform/files/AtomicFile.h"|pass'
  'platform/profile/ProfileFile.cpp|#include "platform/registry/Registry.h"|fail'
  'platform/registry/Registry.cpp|#include "platform/text/Text.h"|pass'
  'platform/registry/Registry.cpp|#include "platform/profile/ProfileFile.h"|fail'
  'platform/registry/Registry.cpp|#include "platform/messages/Messages.h"|fail'
  'platform/sockets/SocketTable.cpp|#include "platform/threads/Thread.h"|fail'
  'platform/system/ShellExecute.cpp|#include "platform/text/Text.h"|pass'
  'platform/system/ShellExecute.cpp|#include "platform/kvtapi/Library.h"|fail'
  'platform/kvtapi/Library.cpp|#include "platform/sockets/SocketTable.h"|pass'
  'platform/kvtapi/Library.cpp|#include "platform/profile/ProfileFile.h"|pass'
  'platform/kvtapi/Library.cpp|#include "platform/text/Text.h"|pass'
  'platform/kvtapi/Library.cpp|#include "platform/system/ShellExecute.h"|fail'
  'platform/kvtapi/Library.cpp|#include "platform/messages/Messages.h"|fail'
  # A platform folder the order does not place is refused on either side of an include.
  'platform/newfolder/New.cpp|#include "platform/text/Text.h"|fail'
  'platform/files/FileTrust.cpp|#include "platform/newfolder/New.h"|fail'
  'platform/files/FileTrust.cpp|#include "platform/Loose.h"|fail'
  'platform/threads/Thread.h|#include "platform/text/Text.h"|pass'
  'platform/files/FileTrust.cpp|#include "platform/libraries/DynamicLibrary.h"|fail'
  'platform/files/FileTrust.cpp|#include "platform/sockets/SocketTable.h"|fail'
  'platform/files/FileTrust.cpp|#include "platform/system/ShellExecute.h"|fail'
  'platform/libraries/DynamicLibrary.cpp|#include "platform/files/TrustedSearch.h"|pass'
  'platform/libraries/DynamicLibrary.cpp|#include "platform/sockets/SocketTable.h"|fail'
  'platform/libraries/DynamicLibrary.cpp|#include "platform/system/ShellExecute.h"|fail'
  'platform/sockets/LoopbackPeerOwner.cpp|#include "platform/files/FileDescriptor.h"|pass'
  'platform/sockets/LoopbackPeerOwner.cpp|#include "platform/libraries/DynamicLibrary.h"|fail'
  'platform/sockets/LoopbackPeerOwner.cpp|#include "platform/system/ShellExecute.h"|fail'
  'platform/system/ShellExecute.cpp|#include "platform/files/TrustedSearch.h"|pass'
  'platform/system/ShellExecute.cpp|#include "platform/libraries/JudgedLibrary.h"|pass'
  'platform/system/ShellExecute.cpp|#include "platform/sockets/SocketTable.h"|fail'
  'marketdata/adapter/Adapter.cpp|#include "engine/chain/Chain.h"|fail'
  'engine/manager/Manager.cpp|#include "columns/catalogue/ColumnClasses.h"|fail'
  'engine/manager/Manager.cpp|#include "columns/base/Column.h"|pass'
  'engine/manager/Manager.cpp|#include "columns/registry/Registry.h"|pass'
  'engine/manager/Manager.cpp|#include <QString>|fail'
  'engine/manager/Manager.cpp|#include <QtCore/QString>|fail'
  'engine/manager/Manager.cpp|#include <queue>|pass'
  'columns/models/Model.cpp|#include "app/document/VelmoraDoc.h"|fail'
  'uikit/grid/GridWnd.cpp|#include "app/document/VelmoraDoc.h"|fail'
  'uikit/grid/GridWnd.cpp|#include "charts/control/ChartControl.h"|fail'
  'uikit/grid/GridWnd.cpp|#include <QWidget>|pass'
  'app/trade/TradeDlg.cpp|#include "charts/view2d/CommonChartView.h"|fail'
  'app/trade/TradeDlg.cpp|#include "uikit/dialog/Dialog.h"|pass'
  'charts/view2d/View.cpp|#include "app/document/VelmoraDoc.h"|pass'
  'charts/view2d/View.cpp|#include "app/gridview/CommonGridView.h"|fail'
  'charts/view2d/View.cpp|#include "program/Startup.h"|fail'
  'program/main/main.cpp|#include "charts/view2d/View.h"|pass'
)

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected others <<<"$entry"
  root="$work/tree"
  rm -rf "$root"
  mkdir -p "$root/$(dirname "$file")"
  printf '%s\n' "$line" >"$root/$file"
  for other in $others; do
    mkdir -p "$root/$(dirname "$other")"
    case $other in
      */CMakeLists.txt) echo 'configure_file(Version.h.in ${CMAKE_BINARY_DIR}/generated/platform/Version.h @ONLY)' >"$root/$other" ;;
      *) : >"$root/$other" ;;
    esac
  done
  if "$check" "$root" >"$work/out" 2>&1; then verdict=pass; else verdict=fail; fi
  if [ "$verdict" != "$expected" ]; then
    echo "FAILED: $file with '$line': expected $expected, the check said $verdict"
    cat "$work/out"
    failed=1
  elif [ "$verdict" = fail ] && ! grep -qF "$file" "$work/out"; then
    echo "FAILED: $file with '$line' was refused without naming the file"
    cat "$work/out"
    failed=1
  fi
done
exit $failed
