// The program file's version texts and file times, read once.

#include "uikit/version/FileVersionInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QLocale>
#include <cstdio>

#include "platform/system/ProgramVersion.h"

namespace {

constexpr std::size_t kMaxPath = 260;
// Together these convert between Unix seconds and FILETIME ticks: Unix second 0 lies 11644473600
// seconds after the 1601 epoch, which is 116444736000000000 ticks.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10000000;

// Stamps before 1601 come out as 0, and nanoseconds are cut down to whole 100 ns ticks, so tv_sec
// 0 with tv_nsec 250 gives 116444736000000002.
FILETIME ToFileTime(const struct statx_timestamp& stamp) {
  const std::int64_t seconds = stamp.tv_sec + kSecondsFrom1601To1970;
  if (seconds < 0) return 0;
  return static_cast<FILETIME>(seconds) * kTicksPerSecond + stamp.tv_nsec / 100;
}

}  // namespace

CFileVersionInfo::CFileVersionInfo() = default;
CFileVersionInfo::~CFileVersionInfo() = default;

bool CFileVersionInfo::Init() {
  Load();
  LoadFileTimes();
  return true;
}

std::filesystem::path CFileVersionInfo::ModuleFileName() const { return plat::ProgramFilePath(); }

std::optional<CVersionResource> CFileVersionInfo::ReadVersionResource(const std::filesystem::path&) const {
  return ProgramVersionResource();
}

std::string CFileVersionInfo::GetStringBlockName() const {
  char block[9];
  // The language fills the first four hex digits and the code page the last four, so 0x0409 and
  // 0x04b0 give "040904b0". The buffer holds exactly these eight digits and the terminator.
  std::snprintf(block, sizeof block, "%04x%04x", m_wLanguage, m_wCodePage);
  return block;
}

bool CFileVersionInfo::Load() {
  const std::string file = ModuleFileName().string();
  // Load refuses a path of kMaxPath characters or more and leaves the file name empty, so
  // LoadFileTimes reads nothing either.
  if (file.empty() || file.size() >= kMaxPath) return false;
  // The name is stored before the resource is read, so LoadFileTimes still runs when the file has
  // no resource.
  m_strFileName = file;
  const std::optional<CVersionResource> resource = ReadVersionResource(file);
  if (!resource) return false;

  m_fixedInfo = resource->fixedInfo;
  // Without a translation the language and code page keep their earlier values, which are zero on
  // a fresh object.
  if (!resource->translations.empty()) {
    m_wLanguage = static_cast<std::uint16_t>(resource->translations.front() & 0xFFFF);
    m_wCodePage = static_cast<std::uint16_t>(resource->translations.front() >> 16);
  }
  const std::string block = "\\StringFileInfo\\" + GetStringBlockName() + "\\";
  const std::pair<const char*, std::string*> texts[] = {
      {"CompanyName", &m_strCompanyName},         {"LegalCopyright", &m_strLegalCopyright},
      {"ProductName", &m_strProductName},         {"ProductVersion", &m_strProductVersion},
      {"OriginalFileName", &m_strOriginalFileName}, {"FileDescription", &m_strFileDescription},
      {"FileVersion", &m_strFileVersion},         {"InternalName", &m_strInternalName},
  };
  // QueryString ignores case, so "OriginalFileName" also finds an entry spelled
  // "OriginalFilename". A text that is missing becomes empty.
  for (const auto& [name, text] : texts) *text = resource->QueryString(block + name).value_or("");

  char version[48];
  std::snprintf(version, sizeof version, "%d.%d.%d.%d", static_cast<int>(m_fixedInfo.dwFileVersionMS >> 16),
                static_cast<int>(m_fixedInfo.dwFileVersionMS & 0xFFFF),
                static_cast<int>(m_fixedInfo.dwFileVersionLS >> 16),
                static_cast<int>(m_fixedInfo.dwFileVersionLS & 0xFFFF));
  m_strVersion = version;
  return true;
}

void CFileVersionInfo::LoadFileTimes() {
  if (m_strFileName.empty()) return;
  const int fd = ::open(m_strFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct statx info {};
  // With an empty path and AT_EMPTY_PATH, statx describes the open descriptor itself, and stx_mask
  // then tells which of the requested times were filled.
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &info) == 0) {
    m_ftLastAccess = ToFileTime(info.stx_atime);
    m_ftLastWrite = ToFileTime(info.stx_mtime);
    // File systems that keep no birth time: the last write stands for the creation (the build).
    m_ftCreation = (info.stx_mask & STATX_BTIME) ? ToFileTime(info.stx_btime) : m_ftLastWrite;
  }
  ::close(fd);
}

std::string CFileVersionInfo::FileTimeText(FILETIME time) {
  // The ticks split into whole Unix seconds and leftover milliseconds. Time 0 maps into the year
  // 1601, and large values go past 9999 and are rejected below.
  const auto seconds = static_cast<qint64>(time / kTicksPerSecond) - kSecondsFrom1601To1970;
  const auto milliseconds = static_cast<qint64>(time % kTicksPerSecond) / 10000;
  const QDateTime moment = QDateTime::fromMSecsSinceEpoch(seconds * 1000 + milliseconds, Qt::UTC);
  if (!moment.isValid() || moment.date().year() > 9999) return "Invalid DateTime";
  return QLocale().toString(moment, QLocale::ShortFormat).toStdString();
}
