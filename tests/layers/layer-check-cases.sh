#!/usr/bin/env bash
# Runs the layer check over a one-file tree per case and compares its verdict with the expected one.
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file in the tree | the line it holds | expected: pass or fail
cases=(
  'platform/threads/Thread.h|#include "engine/values/Value.h"|fail'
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
  IFS='|' read -r file line expected <<<"$entry"
  root="$work/tree"
  rm -rf "$root"
  mkdir -p "$root/$(dirname "$file")"
  printf '%s\n' "$line" >"$root/$file"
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
