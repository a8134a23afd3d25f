// The data library reached by ordinal, without a data manager: record walking, price conversion,
// argument and handle checks, and refusal while not connected.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cfloat>
#include <cstring>

#include "KvtClient.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/RecordCodec.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/TemporaryRuntimeScope.h"
#include "tests/support/UnprivilegedScope.h"

using dalmux_test::KvtClient;
using dalmux_test::KvtLibrary;
namespace kvt = plat::kvt;

namespace {

// Each test gets one record handle. TearDown closes it if Prepare opened one, so a test that
// closes the record itself must reset it to nullptr first.
class RecordFixture : public ::testing::Test {
 protected:
  const KvtLibrary& lib = KvtLibrary::Get();
  KvtRecordHandle record = nullptr;

  // Opens a record with room for the bytes, or for capacity when one is given, loads the bytes and
  // then prepares the record. It returns -100 when opening fails, the load error when loading
  // fails, and otherwise what PrepareRecord returns. The handle is kept even on failure, so
  // TearDown still closes it.
  int Prepare(const std::vector<std::uint8_t>& bytes, std::int32_t capacity = -1) {
    if (lib.OpenRecord(capacity < 0 ? static_cast<std::int32_t>(bytes.size()) : capacity, &record) != KVT_OK) return -100;
    const int loaded = lib.LoadRecord(record, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return loaded != KVT_OK ? loaded : lib.PrepareRecord(record, 1, 1);
  }
  void TearDown() override {
    if (record) lib.CloseRecord(record);
  }
};

}  // namespace

// The test passes only when the wrapper reports complete after resolving the library's entry
// points.
TEST(KvtLibrary, ExportsEveryOrdinal) { EXPECT_TRUE(KvtLibrary::Get().complete); }

// Before FirstField, FieldChar reads the record's letter. After FirstField or NextField moves to a
// field, FieldChar reads that field one character at a time. Fields are walked in the order the
// builder added them.
TEST_F(RecordFixture, LetterFirstThenFieldsInOrder) {
  const auto bytes = kvt::RecordBuilder('B')
                         .Chars(1, "E")
                         .Text(13, "IBM")
                         .Time(16, 1781000000)
                         .Long(19, 15240)
                         .Chars(36, "\x02XY")
                         .Bytes();
  ASSERT_EQ(Prepare(bytes), KVT_OK);
  EXPECT_EQ(lib.FieldChar(record), 'B');
  ASSERT_EQ(lib.FirstField(record), 0);
  EXPECT_EQ(lib.FieldId(record), 1);
  EXPECT_EQ(lib.FieldChar(record), 'E');
  ASSERT_EQ(lib.NextField(record), 0);
  EXPECT_EQ(lib.FieldId(record), 13);
  EXPECT_EQ(lib.FieldSize(record), 4);  // with its terminator
  char text[8];
  ASSERT_NE(lib.FieldText(record, text, sizeof text), 0);
  EXPECT_STREQ(text, "IBM");
  // A buffer of 3 is one short of the 4 bytes that FieldSize reports, so FieldText returns 0.
  EXPECT_EQ(lib.FieldText(record, text, 3), 0) << "a text that does not fit is not copied";
  ASSERT_EQ(lib.NextField(record), 0);
  EXPECT_EQ(lib.FieldTime(record), 1781000000);
  ASSERT_EQ(lib.NextField(record), 0);
  EXPECT_EQ(lib.FieldLong(record), 15240);
  ASSERT_EQ(lib.NextField(record), 0);
  EXPECT_EQ(lib.FieldId(record), 36);
  EXPECT_EQ(lib.FieldChar(record), '\x02');  // the price base code, then two more characters
  EXPECT_EQ(lib.FieldChar(record), 'X');
  EXPECT_EQ(lib.FieldChar(record), 'Y');
  // Once the base code and both characters have been read, the next read returns '\0'.
  EXPECT_EQ(lib.FieldChar(record), '\0');
  // Past the last field, NextField keeps failing and FieldId reads 0.
  EXPECT_NE(lib.NextField(record), 0);
  EXPECT_NE(lib.NextField(record), 0);
  EXPECT_EQ(lib.FieldId(record), 0);
}

// FieldStringList builds a null-terminated array of pointers plus the strings themselves inside
// the buffer it is given, and returns the array.
TEST_F(RecordFixture, StringListPointsIntoTheCallersBuffer) {
  const auto bytes = kvt::RecordBuilder('Z').StringList(128, {"IBM EL 5 100 2 202701 202702", "VIB EL 10 100 1 202801"}).Bytes();
  ASSERT_EQ(Prepare(bytes), KVT_OK);
  ASSERT_EQ(lib.FirstField(record), 0);
  const std::int32_t size = lib.FieldSize(record);
  std::vector<char> buffer(static_cast<std::size_t>(size) + 100);
  // Start at an odd address: the pointer array must still be aligned.
  char** list = lib.FieldStringList(record, buffer.data() + 1, size);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(list) % alignof(char*), 0u);
  ASSERT_NE(list[0], nullptr);
  ASSERT_NE(list[1], nullptr);
  EXPECT_EQ(list[2], nullptr);
  EXPECT_STREQ(list[0], "IBM EL 5 100 2 202701 202702");
  EXPECT_STREQ(list[1], "VIB EL 10 100 1 202801");
  EXPECT_GE(list[1], buffer.data());
  EXPECT_LT(list[1] + std::strlen(list[1]), buffer.data() + 1 + size);
  // One byte under FieldSize yields nullptr instead of a partial list.
  EXPECT_EQ(lib.FieldStringList(record, buffer.data(), size - 1), nullptr) << "too small a buffer is refused";
}

TEST_F(RecordFixture, BlockIsCopiedWhenItFits) {
  std::vector<kvt::OptionContract> contracts = {{"IBMAC", "IBM", true, 20270115, 150.0}};
  const auto block = kvt::EncodeOptionBlock(contracts);
  ASSERT_EQ(Prepare(kvt::RecordBuilder('B').Block(167, block).Bytes()), KVT_OK);
  ASSERT_EQ(lib.FirstField(record), 0);
  ASSERT_EQ(lib.FieldSize(record), static_cast<std::int32_t>(block.size()));
  std::vector<std::uint8_t> buffer(block.size() + 100);
  // On success FieldBlock returns the caller's buffer itself. A buffer smaller than FieldSize gets
  // nullptr.
  void* got = lib.FieldBlock(record, buffer.data(), static_cast<std::int32_t>(buffer.size()));
  ASSERT_EQ(got, buffer.data());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), buffer.begin()));
  EXPECT_EQ(lib.FieldBlock(record, buffer.data(), static_cast<std::int32_t>(block.size() - 1)), nullptr);
  EXPECT_EQ(lib.FieldLong(record), 0) << "a block is not a number";
}

TEST_F(RecordFixture, MalformedOrOversizedRecordsAreRefused) {
  auto bytes = kvt::RecordBuilder('B').Text(13, "IBM").Bytes();
  // The byte at this position lies inside the text field's length, so raising it to 200 makes the
  // field claim more bytes than the record holds.
  bytes[kvt::kRecordHeaderSize + 3] = 200;  // the text's length now runs past the record
  EXPECT_EQ(Prepare(bytes), KVT_ERR_MALFORMED);
  EXPECT_NE(lib.FirstField(record), 0) << "nothing to walk in a refused record";
  // The refused record is closed here and nulled so the second Prepare opens a fresh one and
  // TearDown does not close this one again.
  lib.CloseRecord(record);
  record = nullptr;
  const auto good = kvt::RecordBuilder('B').Text(13, "IBM").Bytes();
  // The record is opened one byte smaller than the bytes loaded into it, so the load is refused
  // before any preparing.
  EXPECT_EQ(Prepare(good, static_cast<std::int32_t>(good.size() - 1)), KVT_ERR_ARGUMENT) << "more than the record was opened for";
}

// A closed record handle and a pointer to a local variable used as a connection handle must each
// be rejected with KVT_ERR_HANDLE, not used.
TEST(KvtLibrary, StaleHandlesAreRefused) {
  const auto& lib = KvtLibrary::Get();
  KvtRecordHandle record = nullptr;
  ASSERT_EQ(lib.OpenRecord(16, &record), KVT_OK);
  ASSERT_EQ(lib.CloseRecord(record), KVT_OK);
  EXPECT_EQ(lib.CloseRecord(record), KVT_ERR_HANDLE);
  EXPECT_EQ(lib.FirstField(record), KVT_ERR_HANDLE);
  auto* bogus = reinterpret_cast<KvtHandle>(&record);
  std::int32_t info[KVT_INFO_SIZE];
  EXPECT_EQ(lib.GetConnectionInfo(bogus, info), KVT_ERR_HANDLE);
  EXPECT_EQ(lib.SendRequest(bogus, "IBM", 1), KVT_ERR_HANDLE);
  std::int32_t type, subtype, size = 0;
  EXPECT_EQ(lib.ReadMessage(bogus, &type, &subtype, nullptr, 0, nullptr, &size), KVT_ERR_HANDLE);
}

TEST(KvtLibrary, PriceConversionTable) {
  const auto& lib = KvtLibrary::Get();
  struct Case {
    std::int32_t packed;
    unsigned char code;
    double expected;
  } cases[] = {{15240, 2, 152.40}, {20921, 0x12, 5230.25}, {-7, 0, -7.0}, {65, 0x15, 2.03125}, {1, 0xEE, DBL_MAX}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(lib.PriceToDouble(c.packed, c.code), c.expected);
}

TEST(KvtLibrary, ClassifiesFuturesApart) {
  const auto& lib = KvtLibrary::Get();
  EXPECT_NE(lib.ClassifySymbol("IBM"), 0);
  EXPECT_NE(lib.ClassifySymbol("$SPX"), 0);
  EXPECT_EQ(lib.ClassifySymbol("ES H7"), 0);
  // A null symbol gives 0, the same answer as a futures symbol.
  EXPECT_EQ(lib.ClassifySymbol(nullptr), 0);
}

TEST(KvtLibrary, OpenChecksItsArguments) {
  const auto& lib = KvtLibrary::Get();
  KvtHandle handle = nullptr;
  struct Case {
    const char* host;
    int type;
  } cases[] = {
      {"127.0.0.1:9", 5},                 // no such type
      {"192.0.2.1:9000", KVT_CONN_INTERNET},  // not loopback: the password would leave the machine in the clear
      {"localhost", KVT_CONN_HISTORY},    // no port
      {"localhost/bad name!", KVT_CONN_DATA_MANAGER},
  };
  // Each host and type pair is refused with KVT_ERR_ARGUMENT by OpenConnection itself, before any
  // connection starts.
  for (const auto& c : cases) {
    EXPECT_EQ(lib.OpenConnection(c.host, "u", "p", c.type, &handle, nullptr, 0, 0, 0), KVT_ERR_ARGUMENT) << c.host;
  }
  // A null pointer for the returned handle is refused even with otherwise usable arguments.
  EXPECT_EQ(lib.OpenConnection("localhost", "u", "p", 1, nullptr, nullptr, 0, 0, 0), KVT_ERR_ARGUMENT);
}

TEST(KvtLibrary, RequestsAreRefusedWhileNotConnected) {
  // Nothing listens on this instance, so opening succeeds but the connection only reaches the
  // wait-retry state, and every request below meets a connection that is not up.
  KvtClient client("localhost/nobody-listens-here", "u", "p", KVT_CONN_DATA_MANAGER);
  ASSERT_EQ(client.OpenResult(), KVT_OK);
  EXPECT_TRUE(client.WaitStatus(KVT_STATUS_WAIT_RETRY, 5000));
  EXPECT_EQ(client.Send("IBM", KVT_KIND_SUBSCRIPTION), KVT_ERR_NOT_CONNECTED);
  EXPECT_EQ(client.Info(KVT_INFO_SUBSCRIPTIONS), 0) << "a refused subscription is not kept for replay";
  // Both checks expect argument errors even while disconnected: 256 characters is over the text
  // limit, and 2 is not an accepted kind.
  EXPECT_EQ(client.Send(std::string(256, 'A'), KVT_KIND_LIST), KVT_ERR_ARGUMENT);
  EXPECT_EQ(client.Send("IBM", 2), KVT_ERR_ARGUMENT);
  std::int32_t type, subtype, size = 0;
  // With nothing received, ReadMessage reports that no message is waiting instead of blocking.
  EXPECT_EQ(KvtLibrary::Get().ReadMessage(client.Handle(), &type, &subtype, nullptr, 0, nullptr, &size), KVT_ERR_NO_MESSAGE);
  EXPECT_EQ(KvtLibrary::Get().CloseConnection(client.Handle()), KVT_OK);
  EXPECT_EQ(client.Status(), KVT_STATUS_SHUT_DOWN);
}

// The private folder keeps other users out; should another user's listener sit under the data
// manager's name all the same, the library hangs up on it before the login (and its password) goes out.
TEST(KvtLibrary, SendsNothingToADataManagerSocketOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as the user nobody";
  TemporaryRuntimeScope runtime;
  const std::string instance = "foreign-" + std::to_string(::getpid());
  const std::string path = kvt::DataManagerSocketPath(kvt::DataManagerKey(instance, {}));
  ASSERT_FALSE(path.empty());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  // The listener is non-blocking so the accept loop below ends once no connection is queued.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // The private folder is opened to everyone only long enough for the user nobody to bind inside
  // it. It is then closed again, so the socket file belongs to nobody while sitting in this user's
  // private folder.
  ASSERT_EQ(::chmod(runtime.OwnFolder().c_str(), 0777), 0);
  {
    UnprivilegedScope nobody;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
  }
  ASSERT_EQ(::chmod(runtime.OwnFolder().c_str(), 0700), 0);

  StandardErrorCapture said((runtime.Folder() / "stderr.txt").string());
  KvtClient client("localhost/" + instance, "trader", "Pa55-word", KVT_CONN_DATA_MANAGER);
  ASSERT_EQ(client.OpenResult(), KVT_OK);
  EXPECT_TRUE(client.WaitStatus(KVT_STATUS_WAIT_RETRY, 5000));
  EXPECT_NE(client.Status(), KVT_STATUS_CONNECTED);
  EXPECT_NE(said.Text().find("another user listens on the data manager's socket " + path), std::string::npos)
      << "the refusal is said on standard error: " << said.Text();
  int offered = 0;
  std::size_t received = 0;
  // Each connection the library offered is counted, and its bytes are read until the library's
  // side has closed.
  for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ::close(fd)) {
    ++offered;
    char bytes[1024];
    for (ssize_t n; (n = ::recv(fd, bytes, sizeof bytes, 0)) > 0;) received += static_cast<std::size_t>(n);
  }
  ::close(listener);
  EXPECT_GE(offered, 1) << "the library tried the socket";
  EXPECT_EQ(received, 0u) << "bytes sent to another user's listener";
}
