// The shared-memory server: wire layout, object names, the rendezvous file, the channel-1
// handshake and framing (with a fuzz run), the stop, and records crossing to a client process.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "TestSupport/ChannelClient/ChannelClientCodes.h"
#include "Veilcast/ChannelInfoFile.h"
#include "Veilcast/ChannelServer.h"
#include "Veilcast/InstanceName.h"
#include "Veilcast/CommandDispatcher.h"
#include "Veilcast/SharedChannel.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace {

// Every command of the table with the payload size its record must carry.
const struct { uint32_t code; int size; } kCommandTable[] = {
    { 0x1014, 528 }, { 0x1015, 4 }, { 0x1022, 8 }, { 0x1701, 4 }, { 0x1702, 4 }, { 0x1601, 520 },
    { 0x1602, 0 }, { 0x1603, 1 }, { 0x1604, 4 }, { 0x1605, 8 }, { 0x1606, 4 }, { 0x1016, 520 },
    { 0x1020, 524 }, { 0x1019, 4 }, { 0x1023, 0 }, { 0x1027, 8 }, { 0x101F, 4 }, { 0x101E, 4 },
    { 0x101B, 16 }, { 0x101C, 8 }, { 0x101D, 8 }, { 0x1A01, 8 }, { 0x1A02, 8 }, { 0x1A03, 16 },
    { 0x1801, 1 }, { 0x1802, 4 }, { 0x1805, 1 }, { 0x1806, 4 }, { 0x1807, 1 }, { 0x1808, 4 },
    { 0x1803, 0 }, { 0x1804, 0 }, { 0x1028, 1024 }, { 0x1201, 8 }, { 0x1202, 4 }, { 0x1301, 8 },
    { 0x1302, 4 }, { 0x1303, 1 }, { 0x1411, 1 }, { 0x1412, 4 }, { 0x1401, 0 }, { 0x1402, 4 },
    { 0x1403, 4 }, { 0x1404, 4 }, { 0x1405, 4 }, { 0x1406, 4 }, { 0x1407, 4 }, { 0x1408, 4 },
    { 0x1409, 8 }, { 0x140A, 8 }, { 0x140B, 8 }, { 0x140C, 8 }, { 0x140D, 8 }, { 0x140E, 520 },
    { 0x140F, 8 }, { 0x1410, 12 }, { 0x1501, 1 }, { 0x1502, 4 }, { 0x1503, 4 }, { 0x1504, 4 },
    { 0x1509, 16 }, { 0x1505, 16 }, { 0x1506, 4 }, { 0x1507, 16 }, { 0x1508, 4 }, { 0x1903, 16 },
    { 0x1904, 4 }, { 0x1901, 16 }, { 0x1902, 4 },
};

// The lookup returns -1 for an unknown code, so a command without a payload (size 0, such as
// 0x1602) stays distinct from one that does not exist. The scan covers 0x1000 to 0x1BFF and
// compares each code with the table, so a code added on one side alone fails here.
TEST(ChannelProtocol, CommandSizesFollowTheTableAndOtherCodesAreUnknown)
{
    // The fuzz test picks rows with random() % WCS_COMMAND_COUNT, so this equality also keeps its
    // index inside the table.
    ASSERT_EQ(sizeof(kCommandTable) / sizeof(kCommandTable[0]), (size_t)WCS_COMMAND_COUNT);
    int known = 0;
    for (uint32_t code = 0x1000; code < 0x1C00; ++code) {
        int expected = -1;
        for (const auto& row : kCommandTable)
            if (row.code == code)
                expected = row.size;
        EXPECT_EQ(WcsCommandPayloadSize(code), expected) << std::hex << code;
        // A size of 0 counts as known, because -1 alone marks an unknown code.
        known += expected >= 0;
    }
    EXPECT_EQ(known, WCS_COMMAND_COUNT);
    EXPECT_EQ(WcsCommandPayloadSize(0), -1);
    EXPECT_EQ(WcsCommandPayloadSize(0xFFFFFFFF), -1);
}

TEST(ChannelProtocol, ImageAndSharingBoundsUse64BitArithmetic)
{
    EXPECT_TRUE(WcsImageFits(80, 60));
    // The limit is inclusive: 1 x 1046515 pixels x 4 bytes is exactly 4186060. One more row makes
    // 4186064 and must fail.
    EXPECT_TRUE(WcsImageFits(1, 4186060 / 4));
    EXPECT_FALSE(WcsImageFits(1, 4186060 / 4 + 1));
    EXPECT_FALSE(WcsImageFits(0, 10));
    EXPECT_FALSE(WcsImageFits(-2000, -2000));
    EXPECT_FALSE(WcsImageFits(0x40000001, 4));   // width x 4 wraps to 4 in 32 bits
    // 65536 x 65536 is 2^32, which is 0 in 32 bits and would pass as a tiny image without the
    // wider arithmetic.
    EXPECT_FALSE(WcsImageFits(65536, 65536));
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, rounded up to 16.
    // With 4 bytes a pixel, as on the next line, 20 needs no padding.
    EXPECT_EQ(WcsSharingImageRowBytes(5, 0x21808), 16u);
    EXPECT_EQ(WcsSharingImageRowBytes(5, 0x26200A), 20u);
    EXPECT_EQ(WcsSharingImageRowBytes(5, 0x30803), 0u);   // indexed
    // 0x40000000 pixels x 4 bytes is 2^32, too large for a 32-bit row size. The answer 0 means
    // refused, as for the indexed format above.
    EXPECT_EQ(WcsSharingImageRowBytes(0x40000000, 0x22009), 0u);
    // The 24 bytes are the 8-byte record head {code, size} plus the 16-byte image payload that
    // precede the pixels in the view.
    EXPECT_EQ(WCS_MAX_SHARING_IMAGE_BYTES, 4194304u - 24u);
    // The largest 32-bit image that fits behind the record: 4 MB minus 24 bytes.
    WcsPayloadSharingImage image = { 1, (int32_t)((4194304 - 24) / 4), 1, {}, 0x26200A };
    // Height 1048570 x 4 bytes a row is 4194280, the bound itself. The extra row below needs
    // 4194284 and gives 0.
    EXPECT_EQ(WcsSharingImageBlockBytes(image, WCS_MAX_SHARING_IMAGE_BYTES), 4194304u - 24u);
    image.height += 1;
    EXPECT_EQ(WcsSharingImageBlockBytes(image, WCS_MAX_SHARING_IMAGE_BYTES), 0u);
    image = { 0x7FFFFFFF, 0x7FFFFFFF, 1, {}, 0x21808 };
    EXPECT_EQ(WcsSharingImageBlockBytes(image, WCS_MAX_SHARING_IMAGE_BYTES), 0u);
}

TEST(ChannelProtocol, LaunchCommandLineKeepsAPathWithBlanksWhole)
{
    const struct { LPCWSTR path; } cases[] = {
        { L"C:\\DOCUME~1\\user\\LOCALS~1\\Temp\\ZVW1A2B.tmp" },
        { L"C:\\Documents and Settings\\John Smith\\Local Settings\\Temp\\ZVW1.tmp" },
        { L"C:\\Users\\John Smith\\AppData\\Local\\Temp\\ZVWFFFF.tmp" },
    };
    for (const auto& c : cases) {
        // The buffer takes 600 characters, so a path near MAX_PATH still fits together with both
        // switches, the quotes and the instance name.
        WCHAR line[600], parsed[MAX_PATH];
        // Each path goes through the formatter and then the parser. The quotes keep the blank in
        // "John Smith" from ending the path early.
        ASSERT_TRUE(WcsFormatLaunchCommandLine(line, 600, c.path, L"ZVWebCamera_0"));
        EXPECT_EQ(std::wstring(line), L"/p \"" + std::wstring(c.path) + L"\" /i \"ZVWebCamera_0\"");
        ASSERT_TRUE(WcsParseRendezvousPath(line, parsed, MAX_PATH)) << line;
        EXPECT_STREQ(parsed, c.path);
    }
    // The unquoted form still reads, up to the blank or slash.
    WCHAR parsed[MAX_PATH];
    ASSERT_TRUE(WcsParseRendezvousPath(L"Facetta.exe /p C:\\Temp\\ZVW1.tmp /i ZVWebCamera", parsed, MAX_PATH));
    EXPECT_STREQ(parsed, L"C:\\Temp\\ZVW1.tmp");
    EXPECT_FALSE(WcsParseRendezvousPath(L"Facetta.exe /e \"x\"", parsed, MAX_PATH));
    // The output buffer holds 8 characters and the closing quote is missing. The parser must
    // return false rather than hand back a shortened path.
    EXPECT_FALSE(WcsParseRendezvousPath(L"/p \"unterminated and far too long\"", parsed, 8));
    WCHAR small[10];
    // A line that does not fit fails as a whole, since a cut command line would name the wrong
    // file.
    EXPECT_FALSE(WcsFormatLaunchCommandLine(small, 10, L"C:\\a.tmp", L"ZVWebCamera"));
    // A quote inside the path would close the quoted text early when the line is parsed, so the
    // formatter refuses it.
    EXPECT_FALSE(WcsFormatLaunchCommandLine(parsed, MAX_PATH, L"C:\\a\"b", L"x"));
}

TEST(ChannelNamesBlock, NamesCarryTheSuffixAndTheLongestFitsItsArray)
{
    ChannelNames names;
    ASSERT_TRUE(BuildChannelNames(L"WC1A2B", &names));
    EXPECT_STREQ(names.wszWriteMutexName, L"WCSMutex1-WC1A2B");
    EXPECT_STREQ(names.wszWriteEventName, L"WCSEVENT1-WC1A2B");
    EXPECT_STREQ(names.wszReadMutexName, L"WCSMutex2-WC1A2B");
    EXPECT_STREQ(names.wszReadEventName, L"WCSEVENT2-WC1A2B");
    EXPECT_STREQ(names.wszProcessMsgEventName, L"WCSPROMSGEVT-WC1A2B");
    // This is the longest of the names: 13 characters of prefix and dash plus a 6-character
    // suffix. With its terminator it fills 20 WCHARs, the 40 bytes each name takes in the
    // rendezvous file.
    EXPECT_EQ(wcslen(names.wszProcessMsgEventName), 19u);
    EXPECT_STREQ(names.wszSharedWriteMemoryName, L"WCSMemory1-WC1A2B");
    EXPECT_STREQ(names.wszSharedReadMemoryName, L"WCSMemory2-WC1A2B");
    EXPECT_STREQ(names.wszOutputFrameReadMutexName, L"WCSMutex3-WC1A2B");
    EXPECT_STREQ(names.wszOutputFrameReadEventName, L"WCSEVENT3-WC1A2B");
    EXPECT_STREQ(names.wszOutputFrameSharedReadMemoryName, L"WCSMemory3-WC1A2B");

    ASSERT_TRUE(BuildChannelNames(L"", &names));
    EXPECT_STREQ(names.wszWriteMutexName, L"WCSMutex1-");
    // Seven suffix characters would overflow the longest name. The failure also clears the block,
    // so names left from the previous build cannot be used by mistake.
    EXPECT_FALSE(BuildChannelNames(L"WC1A2B3", &names));
    EXPECT_EQ(names.wszWriteMutexName[0], L'\0');
}

TEST(InstanceNames, SecondInstanceGetsTheFirstFreeNumberAndTheBaseReturnsWhenFreed)
{
    // A base of this test's own, so that a filter elsewhere in the prefix does not interfere.
    WCHAR base[64];
    wsprintfW(base, L"VcTestInstance%u", GetCurrentProcessId());
    // The first object lives on the heap so that it can give up the base name while the second is
    // still alive.
    CInstanceName* first = new CInstanceName(base);
    EXPECT_TRUE(first->IsReserved());
    EXPECT_STREQ(first->Name(), base);
    CInstanceName second(base);
    // The constructor tries the base name alone. When that is taken the object holds nothing until
    // Acquire looks for a numbered name, starting at _0.
    EXPECT_FALSE(second.IsReserved());
    ASSERT_TRUE(second.Acquire(NULL));
    EXPECT_EQ(std::wstring(second.Name()), std::wstring(base) + L"_0");
    first->Release();
    delete first;
    // The base is free again although the second instance still holds its _0 name, so a newcomer
    // gets the plain name back rather than the next number.
    CInstanceName third(base);
    EXPECT_TRUE(third.IsReserved());
    EXPECT_STREQ(third.Name(), base);
}

// With 0 as its unique number GetTempFileNameW also creates the file, which reserves the name. The
// caller has to delete it.
std::wstring TempPath(LPCWSTR prefix)
{
    WCHAR folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, prefix, 0, path);
    return path;
}

// Returns an empty vector when the file cannot be opened, so callers see a size of 0 and not an
// error code.
std::vector<BYTE> ReadAll(const std::wstring& path)
{
    std::vector<BYTE> bytes;
    // Sharing for writing lets the read succeed while another handle has the file open for
    // writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, NULL));
    DWORD read = 0;
    ReadFile(file, bytes.data(), (DWORD)bytes.size(), &read, NULL);
    // Trims the buffer to what was really read, so a short or failed read does not leave zero
    // bytes that look like file content.
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

// The copies have no bound, so the texts must fit the record's arrays. The tests pass short
// literals.
CaptureDeviceRecord MakeDevice(LPCWSTR name, LPCWSTR path, LPCWSTR moniker)
{
    CaptureDeviceRecord record;
    memset(&record, 0xCD, sizeof(record));   // bytes after the terminators must not leak out
    wcscpy(record.friendlyName, name);
    wcscpy(record.devicePath, path);
    wcscpy(record.monikerName, moniker);
    return record;
}

TEST(ChannelInfoFileLayout, EmptyListIs1452BytesAndTwoDevicesLieWhereTheReaderLooks)
{
    ChannelNames names;
    ASSERT_TRUE(BuildChannelNames(L"WC00AB", &names));
    std::vector<BYTE> empty = CChannelInfoFile::Build(L"C:\\Filters\\", L"messenger", names, NULL, 0, -1);
    // An empty list still has the whole fixed part: 12 bytes of leading words, 520 for the filter
    // folder, 512 for the host name, 400 for ten names of 40 bytes, and 8 for the device count and
    // selected index.
    ASSERT_EQ(empty.size(), 1452u);
    uint32_t words[3];
    memcpy(words, empty.data(), 12);
    EXPECT_EQ(words[0], 0xBBAACCu);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], 2u);
    EXPECT_STREQ((const WCHAR*)(empty.data() + 12), L"C:\\Filters\\");
    EXPECT_STREQ((const WCHAR*)(empty.data() + 532), L"messenger");
    // The names block starts at 1044 and each name takes 40 bytes, so 160 is the fifth name and
    // 200 the sixth. Reordering the fields of ChannelNames would break readers of the file.
    EXPECT_STREQ((const WCHAR*)(empty.data() + 1044 + 160), L"WCSPROMSGEVT-WC00AB");
    EXPECT_STREQ((const WCHAR*)(empty.data() + 1044 + 200), L"WCSMemory1-WC00AB");

    CaptureDeviceRecord devices[2] = { MakeDevice(L"Cam A", L"\\\\?\\usb#a", L"@device:a"),
                                       MakeDevice(L"Cam B", L"\\\\?\\usb#b", L"@device:b") };
    std::vector<BYTE> two = CChannelInfoFile::Build(L"C:\\Filters\\", L"messenger", names, devices, 2, 1);
    // Each device adds 2064 bytes: 512 for its name in the leading list and 1552 for its full
    // record.
    ASSERT_EQ(two.size(), 1452u + 2 * 2064u);
    int32_t countAndSelected[2];
    memcpy(countAndSelected, two.data() + 1444, 8);
    EXPECT_EQ(countAndSelected[0], 2);
    EXPECT_EQ(countAndSelected[1], 1);
    EXPECT_STREQ((const WCHAR*)(two.data() + 1452), L"Cam A");
    EXPECT_STREQ((const WCHAR*)(two.data() + 1452 + 512), L"Cam B");
    // The two 512-byte names come first and the records follow them, so the records start 1024
    // bytes after the fixed part, not right behind each name.
    const BYTE* records = two.data() + 1452 + 1024;
    // Inside a record the device path lies at 512, after the friendly name, and the moniker at
    // 1032, after 520 bytes of path.
    EXPECT_STREQ((const WCHAR*)(records + 1552 + 512), L"\\\\?\\usb#b");
    EXPECT_STREQ((const WCHAR*)(records + 1552 + 1032), L"@device:b");
    // Zero after every terminator: no stray bytes of the caller's buffers.
    for (size_t i = 1452 + 2 * 5; i < 1452 + 512; ++i)
        ASSERT_EQ(two[i], 0) << i;
    // The first record repeats the friendly name. "Cam A" and its terminator take 12 bytes, and
    // the rest of the 512-byte field must be 0 although MakeDevice filled it with 0xCD.
    for (size_t i = 1452 + 1024 + 2 * 6; i < 1452 + 1024 + 512; ++i)
        ASSERT_EQ(two[i], 0) << i;
}

TEST(ChannelInfoFileLayout, WrittenFileReadsBackAndImpossibleCountsAreRefused)
{
    ChannelNames names;
    ASSERT_TRUE(BuildChannelNames(L"WC77", &names));
    CaptureDeviceRecord device = MakeDevice(L"Cam", L"path", L"moniker");
    std::wstring path = TempPath(L"VCT");
    ASSERT_EQ(CChannelInfoFile::Write(path.c_str(), L"D:\\x\\", L"host", names, &device, 1, 0), S_OK);
    ChannelInfoContent content;
    ASSERT_EQ(CChannelInfoFile::Read(path.c_str(), &content), S_OK);
    EXPECT_STREQ(content.names.wszWriteMutexName, L"WCSMutex1-WC77");
    EXPECT_STREQ(content.header.hostExeName, L"host");
    ASSERT_EQ(content.devices.size(), 1u);
    EXPECT_EQ(content.deviceNames[0], L"Cam");
    EXPECT_STREQ(content.devices[0].monikerName, L"moniker");
    EXPECT_EQ(content.selectedIndex, 0);

    // A count that the file cannot hold, and a negative one.
    std::vector<BYTE> bytes = ReadAll(path);
    // The file has room for one record, 1452 + 2064 = 3516 bytes. A count of 2 would need 5580,
    // and 0x7FFFFFFF x 2064 overflows 32 bits, so the reader has to check the count before it uses
    // it for a size.
    for (int32_t count : { 2, -1, 0x7FFFFFFF }) {
        memcpy(bytes.data() + 1444, &count, 4);
        // The whole file is written again with just the count changed, so a refusal can come from
        // nothing else.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        DWORD written = 0;
        WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
        CloseHandle(file);
        EXPECT_EQ(CChannelInfoFile::Read(path.c_str(), &content), E_FAIL) << count;
    }
    DeleteFileW(path.c_str());
    EXPECT_TRUE(FAILED(CChannelInfoFile::Write(L"Z:\\no\\such\\folder\\x.tmp", L"", L"", names, NULL, 0, -1)));
}

TEST(SharedChannelObject, NameTakenByAnotherKindOfObjectLeavesNoView)
{
    // Events, mutexes and file mappings share one namespace in Windows. Creating a mutex under the
    // name of an existing event therefore fails, and the channel must end up not good and without
    // a mutex handle.
    HANDLE squatter = CreateEventW(NULL, TRUE, FALSE, L"VcTestMutex-Taken");
    ASSERT_NE(squatter, (HANDLE)NULL);
    CSharedChannel bad(L"VcTestMutex-Taken", L"VcTestEvent-A", L"", L"VcTestMem-A", PAGE_READWRITE, FILE_MAP_WRITE,
                       WCS_CHANNEL_SIZE);
    EXPECT_FALSE(bad.IsGood());
    EXPECT_EQ(bad.hMutex, (HANDLE)NULL);
    CloseHandle(squatter);

    // A mapping someone made first under the channel's name: the channel refuses it.
    HANDLE early = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 4096, L"VcTestMem-C");
    // CreateFileMapping on an existing name succeeds and returns the older object, here of 4096
    // bytes. The channel must notice this, or it would trust a mapping it did not size or fill.
    CSharedChannel taken(L"VcTestMutex-C", L"VcTestEvent-C", L"", L"VcTestMem-C", PAGE_READWRITE, FILE_MAP_WRITE,
                         WCS_CHANNEL_SIZE);
    EXPECT_FALSE(taken.IsGood());
    CloseHandle(early);

    CSharedChannel good(L"VcTestMutex-B", L"VcTestEvent-B", L"VcTestReply-B", L"VcTestMem-B", PAGE_READWRITE,
                        FILE_MAP_WRITE, WCS_CHANNEL_SIZE);
    ASSERT_TRUE(good.IsGood());
    EXPECT_NE(good.hReplyEvent, (HANDLE)NULL);
    EXPECT_EQ(good.ViewSize(), WCS_CHANNEL_SIZE);
    // Writing the last byte proves that the view covers the full channel size; a shorter one would
    // fault here.
    good.pView[WCS_CHANNEL_SIZE - 1] = 7;
    // A message must end below the image block.
    std::vector<BYTE> big(WCS_MESSAGE_LIMIT - 8 + 1);
    // The 8-byte head counts toward the limit, so a payload of limit - 8 + 1 is one byte too long.
    // One byte less, on the next line, ends exactly at the limit and is accepted.
    EXPECT_FALSE(good.PostRecord(1, big.data(), (DWORD)big.size(), WCS_MESSAGE_LIMIT, 100));
    EXPECT_TRUE(good.PostRecord(1, big.data(), (DWORD)big.size() - 1, WCS_MESSAGE_LIMIT, 100));
    // A successful post signals the request event, which is what wakes the reader on the other
    // side.
    EXPECT_EQ(WaitForSingleObject(good.hRequestEvent, 0), WAIT_OBJECT_0);
    good.Close();
    EXPECT_EQ(good.hMutex, (HANDLE)NULL);
    EXPECT_EQ(good.View(), (BYTE*)NULL);
    // A second Close has to be harmless, as the first has already set the handles and the view to
    // null.
    good.Close();
}

// The main program's side of channel 1, opened by name, every wait bounded.
class CTestWriter
{
public:
    // Nothing is thrown when an object is missing: the member stays NULL and IsOpen tells. The
    // mutex and the events are opened, not created, so the server must have started first.
    explicit CTestWriter(const ChannelNames& names)
    {
        m_hMutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, names.wszWriteMutexName);
        m_hEvent = OpenEventW(EVENT_ALL_ACCESS, FALSE, names.wszWriteEventName);
        m_hReply = OpenEventW(EVENT_ALL_ACCESS, FALSE, names.wszProcessMsgEventName);
        // On a name that already exists CreateFileMapping opens the server's mapping instead of
        // making a new one.
        m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, WCS_CHANNEL_SIZE,
                                        names.wszSharedWriteMemoryName);
        m_pView = m_hMapping != NULL ? (BYTE*)MapViewOfFile(m_hMapping, FILE_MAP_WRITE, 0, 0, WCS_CHANNEL_SIZE) : NULL;
    }
    // Also runs for a writer that opened just part of its objects, hence the NULL checks.
    ~CTestWriter()
    {
        if (m_pView != NULL)
            UnmapViewOfFile(m_pView);
        for (HANDLE h : { m_hMapping, m_hReply, m_hEvent, m_hMutex })
            if (h != NULL)
                CloseHandle(h);
    }
    // The mapping handle needs no check of its own, as a view exists only if the mapping does.
    bool IsOpen() const { return m_hMutex && m_hEvent && m_hReply && m_pView; }
    BYTE* View() const { return m_pView; }

    // Writes {code, size} and bytes of payload; true when the filter acknowledged in time and
    // left the mutex free.
    bool Send(uint32_t code, uint32_t size, const void* payload, size_t bytes, DWORD timeoutMs = 2000)
    {
        if (WaitForSingleObject(m_hMutex, timeoutMs) != WAIT_OBJECT_0)
            return false;
        WcsRecordHead head = { code, size };
        memcpy(m_pView, &head, sizeof(head));
        // size is what the head claims and bytes is what is copied, and the framing tests make
        // them differ, for example 7 claimed with 12 copied. With bytes 0 the payload may be NULL.
        if (bytes != 0)
            memcpy(m_pView + sizeof(head), payload, bytes);
        // The event is set while the mutex is still held, so a woken reader that waits for the
        // mutex cannot get it before the record is complete. The release has to come before the
        // reply wait, or both sides would wait for each other.
        SetEvent(m_hEvent);
        ReleaseMutex(m_hMutex);
        if (WaitForSingleObject(m_hReply, timeoutMs) != WAIT_OBJECT_0)
            return false;
        // Without the reset a signal left over from this record could end the wait for the next
        // one at once.
        ResetEvent(m_hReply);
        // Taking the mutex once more checks that the server released it after acknowledging.
        if (WaitForSingleObject(m_hMutex, timeoutMs) != WAIT_OBJECT_0)
            return false;
        ReleaseMutex(m_hMutex);
        return true;
    }
    // The usual case, where the claimed size is the true one. Mind the order: here the payload
    // comes before the size.
    bool Send(uint32_t code, const void* payload, uint32_t size) { return Send(code, size, payload, size); }

    // Public because some tests wait on the reply event or signal the server themselves, without
    // Send.
    HANDLE m_hMutex, m_hEvent, m_hReply, m_hMapping;
    BYTE* m_pView;
};

// No devices, and -1 as the selected index. A server started with this writes a rendezvous file of
// just the 1452 fixed bytes.
ChannelServerSetup EmptySetup()
{
    ChannelServerSetup setup = { L"C:\\Filters\\", L"ChannelTest", NULL, 0, -1 };
    return setup;
}

bool FileExists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

TEST(ChannelServerLife, StopBeforeStartIsFalseAndTwoServersAreDistinctUntilStopped)
{
    CChannelServer never;
    // S_FALSE says there was nothing to stop. A server that has run answers S_OK, even on a
    // repeated Stop, as checked further down.
    EXPECT_EQ(never.Stop(), S_FALSE);

    std::wstring suffixFile, infoPath;
    {
        CChannelServer first, second;
        auto dispatcher = std::make_shared<CCommandDispatcher>();
        ASSERT_EQ(first.Start(EmptySetup(), dispatcher, NULL), S_OK);
        ASSERT_EQ(second.Start(EmptySetup(), std::make_shared<CCommandDispatcher>(), NULL), S_OK);
        EXPECT_EQ(first.Start(EmptySetup(), dispatcher, NULL), S_FALSE);
        EXPECT_STRNE(first.InstanceSuffix(), second.InstanceSuffix());
        EXPECT_EQ(wcsncmp(first.InstanceSuffix(), L"WC", 2), 0);
        // Six characters is the longest suffix BuildChannelNames accepts.
        EXPECT_LE(wcslen(first.InstanceSuffix()), 6u);
        EXPECT_STRNE(first.ChannelInfoPath(), second.ChannelInfoPath());
        const WCHAR* fileName = wcsrchr(first.ChannelInfoPath(), L'\\') + 1;
        EXPECT_EQ(_wcsnicmp(fileName, L"ZVW", 3), 0);

        ChannelInfoContent content;
        ASSERT_EQ(CChannelInfoFile::Read(first.ChannelInfoPath(), &content), S_OK);
        // The comparison covers the whole structure, so the characters behind each terminator must
        // match too, not just the texts.
        EXPECT_EQ(memcmp(&content.names, &first.Names(), sizeof(ChannelNames)), 0);
        EXPECT_EQ(ReadAll(first.ChannelInfoPath()).size(), 1452u);
        CTestWriter writer(first.Names());
        EXPECT_TRUE(writer.IsOpen());

        // Both paths are copied before the stop and the destructors, because the checks afterwards
        // need them when the server may no longer hold them.
        suffixFile = first.SuffixFile();
        infoPath = first.ChannelInfoPath();
        DWORD before = GetTickCount();
        EXPECT_EQ(first.Stop(), S_OK);   // the command thread wakes on the stop event
        EXPECT_LT(GetTickCount() - before, 1000u);
        EXPECT_EQ(first.LingeringThreads(), 0);
        // The two files have different lifetimes. The stop removes the rendezvous file, so no
        // client can find a dead channel, while the suffix file stays until the server object is
        // destroyed, as the check after the block shows.
        EXPECT_FALSE(FileExists(infoPath.c_str()));
        EXPECT_TRUE(FileExists(suffixFile.c_str()));
        EXPECT_EQ(first.Stop(), S_OK);
        EXPECT_FALSE(first.PostMessageRecord(WCS_MSG_SNAPSHOT_DONE, NULL, 0, 100));
    }
    EXPECT_FALSE(FileExists(suffixFile.c_str()));
}

// Records a handler saw, for the test thread.
struct Seen
{
    // The handler fills the two plain fields before it raises this atomic count, so a thread that
    // reads a count of 1 can also read them.
    std::atomic<int> count{ 0 };
    std::vector<BYTE> last;
    uint32_t lastCode = 0;
};

TEST(CommandFraming, WrongSizesAndUnknownCodesAreAcknowledgedAndDropped)
{
    auto dispatcher = std::make_shared<CCommandDispatcher>();
    Seen seen;
    dispatcher->Register(WCS_CMD_REMOVE_EFFECTS, 8, [&](const CCommandRecord& r) {
        seen.last.assign(r.payload, r.payload + r.size);
        seen.lastCode = r.code;
        ++seen.count;
    });
    CChannelServer server;
    ASSERT_EQ(server.Start(EmptySetup(), dispatcher, NULL), S_OK);
    CTestWriter writer(server.Names());
    ASSERT_TRUE(writer.IsOpen());

    int32_t range[3] = { 3, 1, 9 };
    // 12 bytes are really there each time, so the claimed size alone makes the record wrong: 7 is
    // one short of the registered 8, and 9 is one over.
    EXPECT_TRUE(writer.Send(WCS_CMD_REMOVE_EFFECTS, 7, range, 12));
    EXPECT_TRUE(writer.Send(WCS_CMD_REMOVE_EFFECTS, 9, range, 12));
    EXPECT_TRUE(writer.Send(0x1999, range, 8));
    // Adding the 8-byte head to 0xFFFFFFFF wraps to 7 in 32 bits, so a bounds check on the sum
    // would let it through.
    EXPECT_TRUE(writer.Send(WCS_CMD_REMOVE_EFFECTS, 0xFFFFFFFF, range, 12));
    EXPECT_EQ(seen.count.load(), 0);
    EXPECT_TRUE(writer.Send(WCS_CMD_REMOVE_EFFECTS, range, 8));
    // The handler runs after the acknowledgement: wait for it.
    for (int i = 0; i < 200 && dispatcher->ServedCount() < 1; ++i)
        Sleep(5);
    // Leaves time for a wrong second call to show up before the count is read.
    Sleep(20);
    EXPECT_EQ(seen.count.load(), 1);
    ASSERT_EQ(seen.last.size(), 8u);
    EXPECT_EQ(memcmp(seen.last.data(), range, 8), 0);
    // The four bad records above. Each was still acknowledged, so a writer does not hang on a bad
    // record.
    EXPECT_EQ(dispatcher->DroppedCount(), 4);
}

TEST(CommandFraming, InPlaceHandlerRunsBeforeTheAcknowledgementAndSeesOnlyTheView)
{
    auto dispatcher = std::make_shared<CCommandDispatcher>();
    DWORD tailBytes = 0;
    // Starts true, so the test also fails if the handler never runs.
    bool acknowledgedEarly = true;
    HANDLE reply = NULL;
    dispatcher->Register(WCS_CMD_SET_FILE_SHARING_IMAGE, 16, [&](const CCommandRecord& r) {
        tailBytes = r.tailBytes;
        // Polls with a zero timeout: were the reply event already signalled here, the
        // acknowledgement would have come first.
        acknowledgedEarly = WaitForSingleObject(reply, 0) == WAIT_OBJECT_0;
    }, TRUE);
    CChannelServer server;
    ASSERT_EQ(server.Start(EmptySetup(), dispatcher, NULL), S_OK);
    CTestWriter writer(server.Names());
    ASSERT_TRUE(writer.IsOpen());
    // The handler captured this variable by reference. It must be set before the Send below, which
    // is what makes the handler run.
    reply = writer.m_hReply;
    WcsPayloadSharingImage image = { 1, 1, 1, {}, 0x26200A };
    ASSERT_TRUE(writer.Send(WCS_CMD_SET_FILE_SHARING_IMAGE, &image, sizeof(image)));
    EXPECT_FALSE(acknowledgedEarly);
    // The tail is the room left in the view behind the 16-byte payload, not the length of what was
    // sent: the writer sent no pixels at all. A handler must bound its image by this value itself.
    EXPECT_EQ(tailBytes, WCS_MAX_SHARING_IMAGE_BYTES);
}

// A mutex belongs to the thread that took it. When this thread returns without a release, Windows
// marks the mutex abandoned and the next waiter gets WAIT_ABANDONED.
DWORD WINAPI DieHoldingTheMutex(LPVOID p)
{
    CTestWriter* w = static_cast<CTestWriter*>(p);
    WaitForSingleObject(w->m_hMutex, 1000);
    WcsRecordHead head = { WCS_CMD_STOP_AVATAR, 0 };
    // Just the code is written, not the size. A new mapping is zero-filled, so the record could
    // pass for a complete one of size 0, and the server cannot rely on the size check to reject
    // it.
    memcpy(w->m_pView, &head, 4);
    SetEvent(w->m_hEvent);
    return 0;
}

TEST(CommandFraming, MutexAbandonedByADeadWriterIsTakenAndServingGoesOn)
{
    auto dispatcher = std::make_shared<CCommandDispatcher>();
    std::atomic<int> served{ 0 };
    dispatcher->Register(WCS_CMD_STOP_AVATAR, 0, [&](const CCommandRecord&) { ++served; });
    CChannelServer server;
    ASSERT_EQ(server.Start(EmptySetup(), dispatcher, NULL), S_OK);
    CTestWriter writer(server.Names());
    ASSERT_TRUE(writer.IsOpen());

    // A writer thread takes the mutex, half-writes a record, signals and dies.
    HANDLE dying = CreateThread(NULL, 0, DieHoldingTheMutex, &writer, 0, NULL);
    WaitForSingleObject(dying, 5000);
    CloseHandle(dying);
    // The server still acknowledges, although it must not run a record left behind by a dead
    // owner.
    EXPECT_EQ(WaitForSingleObject(writer.m_hReply, 2000), WAIT_OBJECT_0);
    ResetEvent(writer.m_hReply);
    EXPECT_EQ(served.load(), 0);
    EXPECT_TRUE(writer.Send(WCS_CMD_STOP_AVATAR, NULL, 0));
    for (int i = 0; i < 200 && served.load() < 1; ++i)
        Sleep(5);
    // Exactly one: the complete record was served, the abandoned one was not.
    EXPECT_EQ(served.load(), 1);
}

TEST(CommandFraming, FuzzOfTenThousandRecordsThenAGoodRecordStillAnswers)
{
    auto dispatcher = std::make_shared<CCommandDispatcher>();
    std::atomic<int> handled{ 0 };
    std::atomic<int> badCopies{ 0 };
    // volatile keeps the compiler from dropping the handlers' reads, which are there to touch
    // every payload byte.
    volatile uint32_t sink = 0;
    for (const auto& row : kCommandTable) {
        int expected = row.size;
        BOOL inPlace = row.code == WCS_CMD_SET_FILE_SHARING_IMAGE;
        // expected belongs to one turn of the loop and is captured by value, as a reference would
        // dangle once the turn ends. The counters are captured by reference and are declared
        // before the server, so they are destroyed after it.
        dispatcher->Register(row.code, expected, [&, expected](const CCommandRecord& r) {
            if ((int)r.size != expected)
                ++badCopies;
            uint32_t sum = 0;
            for (uint32_t i = 0; i < r.size; ++i)
                sum += r.payload[i];
            if (r.tail != NULL) {
                // What the image handler must do: bound the pixel block by the view.
                uint32_t bytes = WcsSharingImageBlockBytes(r.As<WcsPayloadSharingImage>(), r.tailBytes);
                // Reads the first and the last byte of the block, so a size that passes the end of
                // the view would fault.
                if (bytes != 0)
                    sum += r.tail[0] + r.tail[bytes - 1];
            }
            sink += sum;
            ++handled;
        }, inPlace);
    }
    std::atomic<int> good{ 0 };
    // This code lies outside the table, which shows that the dispatcher serves whatever is
    // registered, and it keeps the final record apart from the table's handlers.
    dispatcher->Register(0x7E01, 4, [&](const CCommandRecord& r) { good = r.As<WcsPayloadInt>().value; });

    CChannelServer server;
    ASSERT_EQ(server.Start(EmptySetup(), dispatcher, NULL), S_OK);
    CTestWriter writer(server.Names());
    ASSERT_TRUE(writer.IsOpen());

    // The fixed seed repeats the same records in each run, so a failure can be reproduced.
    std::mt19937 random(12345);
    std::vector<BYTE> payload(4096);
    // Edge cases for the bounds check. A size of WCS_CHANNEL_SIZE - 8 just fits behind the head
    // and - 7 is one too many, while 0xFFFFFFF8 + 8 wraps to 0.
    const uint32_t sizes[] = { 0, 1, 4, 8, 16, 520, 1024, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8,
                               WCS_CHANNEL_SIZE, WCS_CHANNEL_SIZE - 8, WCS_CHANNEL_SIZE - 7 };
    const int kRecords = 10000;
    int acknowledged = 0;
    for (int n = 0; n < kRecords; ++n) {
        uint32_t code;
        // One third codes from the table, one third from the range around them, one third any
        // 32-bit value.
        switch (random() % 3) {
        case 0: code = kCommandTable[random() % WCS_COMMAND_COUNT].code; break;
        case 1: code = 0x1000 + random() % 0xC00; break;
        default: code = random(); break;
        }
        uint32_t size;
        int expected = WcsCommandPayloadSize(code);
        switch (random() % 4) {
        case 0: size = expected >= 0 ? (uint32_t)expected : 0; break;
        case 1: size = sizes[random() % (sizeof(sizes) / sizeof(sizes[0]))]; break;
        // One off in either direction: adding 0xFFFFFFFF subtracts 1, so 528 becomes 529 or 527,
        // and a size of 0 becomes 1 or 0xFFFFFFFF.
        case 2: size = expected >= 0 ? (uint32_t)expected + (random() % 2 ? 1u : 0xFFFFFFFFu) : random(); break;
        default: size = random(); break;
        }
        for (auto& b : payload)
            b = (BYTE)random();
        if (code == WCS_CMD_SET_FILE_SHARING_IMAGE && random() % 2) {
            // Image headers that ask for more than the view holds, or overflow.
            const int32_t dims[] = { 1, 2, 1024, 0x7FFFFFFF, -1, 0, 0x40000000, 1448 };
            // Values inside braces are evaluated from left to right, so the random numbers are
            // drawn in a fixed order and the run stays repeatable.
            WcsPayloadSharingImage head = { dims[random() % 8], dims[random() % 8], 1, {},
                                            random() % 2 ? 0x21808u : 0x26200Au };
            memcpy(payload.data(), &head, sizeof(head));
        }
        // Texts without a terminator: the payload is random to its last byte.
        acknowledged += writer.Send(code, size, payload.data(), payload.size());
    }
    // Dropped records count as well: one missing acknowledgement would leave a real writer waiting
    // for its timeout.
    EXPECT_EQ(acknowledged, kRecords);
    int32_t value = 424242;
    ASSERT_TRUE(writer.Send(0x7E01, &value, 4));
    for (int i = 0; i < 400 && good.load() != value; ++i)
        Sleep(5);
    EXPECT_EQ(good.load(), value);
    EXPECT_EQ(badCopies.load(), 0);
    // Each record is counted once, as served or as dropped. The extra one is the final good
    // record.
    EXPECT_EQ(dispatcher->ServedCount() + dispatcher->DroppedCount(), kRecords + 1);
    // About a third of the records carry a table code and a quarter of those get the exact size,
    // so 10000 / 3 / 4, roughly 830, should be handled. The lower bound shows that the run reaches
    // the handlers and does not just exercise the rejects.
    EXPECT_GT(handled.load(), 500);
    EXPECT_GT(dispatcher->DroppedCount(), 1000);
}

TEST(ChannelServerLife, StopDoesNotWaitForeverForABusyHandlerNorCloseItsChannel)
{
    auto dispatcher = std::make_shared<CCommandDispatcher>();
    HANDLE release = CreateEventW(NULL, TRUE, FALSE, NULL);
    // 0 while the handler is still blocked, 1 when it found the channel mapped with its record in
    // place (0x1E is the low byte of the code at the start of the view), 2 when it did not.
    std::atomic<int> after{ 0 };
    CSharedChannel* channel1 = NULL;
    dispatcher->Register(WCS_CMD_SHOW_PROPERTY_PAGE, 4, [&](const CCommandRecord&) {
        WaitForSingleObject(release, 20000);   // a modal page the user keeps open
        // The channel is still mapped although the stop gave up waiting.
        after = channel1 != NULL && channel1->View() != NULL && channel1->View()[0] == 0x1E ? 1 : 2;
    });
    CChannelServer server;
    ASSERT_EQ(server.Start(EmptySetup(), dispatcher, NULL), S_OK);
    // Set before the Send below, because the handler reads this pointer through its reference.
    channel1 = server.Channels()->Channel(1);
    CTestWriter writer(server.Names());
    ASSERT_TRUE(writer.IsOpen());
    uint32_t owner = 0;
    // Returns although the handler blocks: this command is not registered as in place, so it is
    // acknowledged before its handler runs.
    ASSERT_TRUE(writer.Send(WCS_CMD_SHOW_PROPERTY_PAGE, &owner, 4));
    Sleep(50);
    DWORD before = GetTickCount();
    EXPECT_EQ(server.Stop(), S_OK);
    DWORD took = GetTickCount() - before;
    // The stop waits about five seconds for its threads and then returns S_OK all the same. The
    // upper bound shows that it does not sit out the handler's 20 seconds.
    EXPECT_GE(took, 4500u);
    EXPECT_LT(took, 10000u);
    // The thread inside the handler is reported, not killed, and it keeps the channels alive until
    // it returns.
    EXPECT_EQ(server.LingeringThreads(), 1);
    SetEvent(release);
    for (int i = 0; i < 400 && after.load() == 0; ++i)
        Sleep(5);
    EXPECT_EQ(after.load(), 1);
    Sleep(50);   // the thread lets go of the channels
    // Closed last, since the handler waits on this handle. A nonzero value in after means that
    // wait is over.
    CloseHandle(release);
}

// Counts the image threads' turns and publishes a tiny frame on channel 3.
class CCountingPublisher : public IChannelPublisher
{
public:
    void PublishSnapshotImage(CChannelSet&) override { ++snapshotTurns; }
    void PublishOutputFrame(CChannelSet& channels) override
    {
        ++frameTurns;
        // BeginImage can return NULL, and then there is nothing to commit. For 2 x 2 pixels of 4
        // bytes the block is 16 bytes, the amount filled below and the imageBytes the test
        // expects.
        if (BYTE* pixels = channels.BeginImage(3, WCS_MSG_OUTPUT_FRAME, 2, 2, 4, 3, frameTurns)) {
            memset(pixels, 0x5A, 16);
            channels.CommitImage(3, WCS_FRAME_READY);
        }
    }
    // Milliseconds between two frame turns, so about 20 in the second the test waits.
    DWORD OutputFrameInterval() override { return 50; }
    // Atomic, as the server's threads count while the test thread reads.
    std::atomic<int> snapshotTurns{ 0 };
    std::atomic<int> frameTurns{ 0 };
};

TEST(ChannelServerLife, ImageThreadsTurnAtTheirPeriodsAndEndAtOnceOnStop)
{
    CCountingPublisher publisher;
    CChannelServer server;
    ASSERT_EQ(server.Start(EmptySetup(), std::make_shared<CCommandDispatcher>(), &publisher), S_OK);
    std::shared_ptr<CChannelSet> channels = server.Channels();
    Sleep(1000);
    WcsImageBlockHeader header;
    memcpy(&header, channels->Channel(3)->View() + WCS_IMAGE_BLOCK_OFFSET, sizeof(header));
    // The test gives up its share of the channels before the stop, so that it does not keep them
    // mapped. The header was copied out above for the same reason.
    channels.reset();
    DWORD before = GetTickCount();
    EXPECT_EQ(server.Stop(), S_OK);
    EXPECT_LT(GetTickCount() - before, 500u);
    int snapshots = publisher.snapshotTurns.load(), frames = publisher.frameTurns.load();
    // The bounds are wide because a loaded machine may delay the turns. They still catch a thread
    // that never turns and one that spins without waiting.
    EXPECT_GE(snapshots, 2);
    EXPECT_LE(snapshots, 7);
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 25);
    EXPECT_EQ(header.status, WCS_FRAME_READY);
    EXPECT_EQ(header.headerSize, 40u);
    EXPECT_EQ(header.imageBytes, 16u);
    Sleep(200);
    EXPECT_EQ(publisher.frameTurns.load(), frames);   // no turn after the stop
}

// A window whose thread stops pumping messages, as a hung main program's.
DWORD WINAPI HangingWindowThread(LPVOID p)
{
    // The handle goes straight into the test's local variable, which the test polls, so the test
    // must outlive this thread.
    HWND* window = static_cast<HWND*>(p);
    *window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    Sleep(3000);
    // A window can be destroyed only by the thread that created it, so this cannot move to the
    // test.
    DestroyWindow(*window);
    return 0;
}

TEST(CommandReplies, RepliesToAHungOrMissingWindowGiveUpInTime)
{
    WcsReplySize size = { 1, 2 };
    DWORD before = GetTickCount();
    // This handle value stands for a missing window. The send has to fail at once and not use up a
    // timeout.
    EXPECT_FALSE(CCommandDispatcher::SendReply((HWND)(UINT_PTR)0x7FFFFFF0, WCS_REPLY_SNAPSHOT_FORMAT, &size, 8));
    EXPECT_LT(GetTickCount() - before, 200u);

    HWND window = NULL;
    HANDLE thread = CreateThread(NULL, 0, HangingWindowThread, &window, 0, NULL);
    for (int i = 0; i < 200 && window == NULL; ++i)
        Sleep(5);
    ASSERT_NE(window, (HWND)NULL);
    before = GetTickCount();
    // Starts at 7 so that the 0 expected below shows that a failed send clears the answer.
    LRESULT answer = 7;
    EXPECT_FALSE(CCommandDispatcher::SendReply(window, WCS_REPLY_SNAPSHOT_FORMAT, &size, 8, 300, &answer));
    DWORD took = GetTickCount() - before;
    // Well under the 3 seconds the window's thread sleeps, so the return comes from the 300 ms
    // timeout and not from the window answering late.
    EXPECT_LT(took, 1500u);
    EXPECT_EQ(answer, 0);
    // The thread still reads the local variable window for its DestroyWindow, so the test may not
    // return before it ends.
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
}

// --------------------------------------------------------------------------------------------
// Two processes: the client exe opens the channels named by the rendezvous file.

struct ClientLog
{
    // Guards records, which the server's thread fills from its handlers while the test thread
    // searches it.
    CRITICAL_SECTION cs;
    // Auto-reset, and just a hint to look again: several additions may merge into one signal, so
    // Take searches the list after each wake.
    HANDLE changed;
    std::vector<std::pair<uint32_t, std::vector<BYTE>>> records;
    ClientLog() { InitializeCriticalSection(&cs); changed = CreateEventW(NULL, FALSE, FALSE, NULL); }
    ~ClientLog() { CloseHandle(changed); DeleteCriticalSection(&cs); }
    void Add(const CCommandRecord& r, const BYTE* extra = NULL, DWORD extraBytes = 0)
    {
        EnterCriticalSection(&cs);
        std::vector<BYTE> bytes(r.payload, r.payload + r.size);
        if (extra != NULL)
            bytes.insert(bytes.end(), extra, extra + extraBytes);
        records.push_back({ r.code, bytes });
        LeaveCriticalSection(&cs);
        // Signalled after leaving the lock, so the woken thread does not run straight into it.
        SetEvent(changed);
    }
    // Waits for a record of code; its payload.
    bool Take(uint32_t code, std::vector<BYTE>* payload, DWORD timeoutMs = 10000)
    {
        DWORD start = GetTickCount();
        // Searches before it waits, so a record that came earlier is found without a signal. One
        // added between the search and the wait leaves the event set, and the wait returns at
        // once.
        for (;;) {
            EnterCriticalSection(&cs);
            for (size_t i = 0; i < records.size(); ++i) {
                if (records[i].first == code) {
                    *payload = records[i].second;
                    // Removes what it hands out, oldest first, so a second Take of the same code
                    // waits for a new record.
                    records.erase(records.begin() + i);
                    LeaveCriticalSection(&cs);
                    return true;
                }
            }
            LeaveCriticalSection(&cs);
            DWORD spent = GetTickCount() - start;
            // This check also protects the subtraction below, which would wrap to a huge timeout
            // once spent exceeds timeoutMs.
            if (spent >= timeoutMs)
                return false;
            WaitForSingleObject(changed, timeoutMs - spent);
        }
    }
};

TEST(ChannelTwoProcesses, RecordsRepliesAndImagesCrossToTheClient)
{
    ClientLog log;
    auto dispatcher = std::make_shared<CCommandDispatcher>();
    std::atomic<uint32_t> clientWindow{ 0 };
    dispatcher->Register(kClientHello, 8, [&](const CCommandRecord& r) {
        // Stored before the record goes to the log, so once Take returns the hello, the window is
        // known to the test thread.
        clientWindow = r.As<WcsPayloadIndexHwnd>().index;   // {u32 window, u32 pid}
        log.Add(r);
    });
    // A get command: the reply goes to the window the payload names.
    std::atomic<int> replyAnswer{ -1 };
    // -1 means that no reply got through; otherwise it holds the value the client's window
    // returned.
    dispatcher->Register(WCS_CMD_GET_OUTPUT_FRAME_FORMAT, 4, [&](const CCommandRecord& r) {
        WcsReplySize size = { 320, 240 };
        LRESULT answer = 0;
        if (CCommandDispatcher::SendReply(WcsHwndFromWire(r.As<WcsPayloadHwnd>().hwnd), WCS_REPLY_OUTPUT_FRAME_FORMAT,
                                          &size, sizeof(size), 2000, &answer))
            replyAnswer = (int)answer;
    });
    // Echoes of channel-2 messages come back with the message's own code; sizes are not the
    // command table's here, so these codes take any size the test sends.
    dispatcher->Register(WCS_MSG_SNAPSHOT_DONE, 0, [&](const CCommandRecord& r) { log.Add(r); });
    // The record is the count and the selected index, 8 bytes, and then the two device records.
    // Records of another size are dropped, so this must match what PostDeviceList sends.
    const DWORD kDeviceListSize = 8 + 2 * sizeof(CaptureDeviceRecord);
    dispatcher->Register(WCS_MSG_DEVICE_INFO, kDeviceListSize, [&](const CCommandRecord& r) { log.Add(r); });
    dispatcher->Register(kClientImage, sizeof(ClientImageReport), [&](const CCommandRecord& r) { log.Add(r); });
    dispatcher->Register(kClientCopyData, 8 + sizeof(WcsReplySize), [&](const CCommandRecord& r) { log.Add(r); });

    CaptureDeviceRecord devices[2] = { MakeDevice(L"Cam A", L"pa", L"ma"), MakeDevice(L"Cam B", L"pb", L"mb") };
    ChannelServerSetup setup = { L"C:\\Filters\\", L"ChannelTest", devices, 2, 1 };
    CChannelServer server;
    ASSERT_EQ(server.Start(setup, dispatcher, NULL), S_OK);

    std::wstring line = L"ChannelClient.exe \"" + std::wstring(server.ChannelInfoPath()) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
    // literal.
    ASSERT_TRUE(CreateProcessW(L"ChannelClient.exe", &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process));

    std::vector<BYTE> payload;
    ASSERT_TRUE(log.Take(kClientHello, &payload));
    uint32_t pid;
    memcpy(&pid, payload.data() + 4, 4);
    // Shows that the hello came from the process just started and not from a client left over from
    // another run.
    EXPECT_EQ(pid, process.dwProcessId);

    // Channel 2 messages, as the filter writes them, come back byte for byte.
    ASSERT_TRUE(server.PostMessageRecord(WCS_MSG_SNAPSHOT_DONE, NULL, 0, 1000));
    ASSERT_TRUE(log.Take(WCS_MSG_SNAPSHOT_DONE, &payload));
    EXPECT_TRUE(payload.empty());
    ASSERT_TRUE(server.PostDeviceList(devices, 2, 1, 1000));
    ASSERT_TRUE(log.Take(WCS_MSG_DEVICE_INFO, &payload));
    ASSERT_EQ(payload.size(), kDeviceListSize);
    int32_t head[2];
    memcpy(head, payload.data(), 8);
    EXPECT_EQ(head[0], 2);
    EXPECT_EQ(head[1], 1);
    // Whole records are compared, including the 0xCD fill behind the texts, so they cross as raw
    // structures.
    EXPECT_EQ(memcmp(payload.data() + 8, devices, 2 * sizeof(CaptureDeviceRecord)), 0);

    // A WM_COPYDATA reply reaches the client's window.
    CTestWriter writer(server.Names());
    ASSERT_TRUE(writer.IsOpen());
    // The window travels as a 32-bit value, which WcsHwndFromWire turns back into a handle on the
    // server's side.
    WcsPayloadHwnd ask = { clientWindow.load() };
    ASSERT_TRUE(writer.Send(WCS_CMD_GET_OUTPUT_FRAME_FORMAT, &ask, sizeof(ask)));
    ASSERT_TRUE(log.Take(kClientCopyData, &payload));
    uint32_t copyHead[2];
    // The client reports the reply's identifier and its byte count, followed by the data: 8 + 8
    // bytes.
    memcpy(copyHead, payload.data(), 8);
    EXPECT_EQ(copyHead[0], (uint32_t)WCS_REPLY_OUTPUT_FRAME_FORMAT);
    EXPECT_EQ(copyHead[1], 8u);
    int32_t size[2];
    memcpy(size, payload.data() + 8, 8);
    EXPECT_EQ(size[0], 320);
    EXPECT_EQ(size[1], 240);
    EXPECT_EQ(replyAnswer.load(), 1);

    // An output frame in channel 3 as the client reads it.
    std::shared_ptr<CChannelSet> channels = server.Channels();
    const int32_t w = 64, h = 48;
    BYTE* pixels = channels->BeginImage(3, WCS_MSG_OUTPUT_FRAME, w, h, 4, 3, 0);
    channels->SetImageFrameTime(3, 0x123456789ALL);
    ASSERT_NE(pixels, (BYTE*)NULL);
    // A row is 64 x 4 = 256 bytes and i * 7 repeats after 256, so without i >> 8, the row number,
    // all rows would be equal and a mix-up of rows would not change the hash.
    for (int i = 0; i < w * h * 4; ++i)
        pixels[i] = (BYTE)(i * 7 + (i >> 8));
    // Taken before the commit, from the same bytes the client will read.
    uint32_t hash = ClientHash(pixels, w * h * 4);
    channels->CommitImage(3, WCS_FRAME_READY);
    // 4096 x 4096 x 4 is 64 MB, far over the channel. The refusal must leave the committed 64 x 48
    // frame untouched, since that is what the client reads next.
    EXPECT_EQ(channels->BeginImage(3, WCS_MSG_OUTPUT_FRAME, 4096, 4096, 4, 3, 0), (BYTE*)NULL);
    int32_t which = 3;
    ASSERT_TRUE(server.PostMessageRecord(kClientReadImage, &which, 4, 1000));
    ASSERT_TRUE(log.Take(kClientImage, &payload));
    ClientImageReport report;
    memcpy(&report, payload.data(), sizeof(report));
    EXPECT_EQ(report.status, WCS_FRAME_READY);
    EXPECT_EQ(report.code, (uint32_t)WCS_MSG_OUTPUT_FRAME);
    EXPECT_EQ(report.width, w);
    EXPECT_EQ(report.height, h);
    EXPECT_EQ(report.stride, w * 4);
    EXPECT_EQ(report.imageBytes, (uint32_t)(w * h * 4));
    // The 64-bit time crosses as two halves: 0x123456789A is 0x12 high and 0x3456789A low.
    EXPECT_EQ(report.frameTimeLow, 0x3456789Au);
    EXPECT_EQ(report.frameTimeHigh, 0x12u);
    EXPECT_EQ(report.hash, hash);

    ASSERT_TRUE(server.PostMessageRecord(kClientQuit, NULL, 0, 1000));
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    // Starts at a value that is not success, so a failed query cannot pass for exit code 0.
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(server.Stop(), S_OK);
}

}  // namespace

namespace {

// The main program's side gives up when the filter stops answering: its writer's reply wait is
// bounded, so the client ends instead of hanging.
TEST(ChannelTwoProcesses, ClientEndsWhenTheFilterNoLongerAcknowledges)
{
    // Manual-reset, like the one below, so a signal set before anyone waits is not lost.
    HANDLE hello = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE release = CreateEventW(NULL, TRUE, FALSE, NULL);
    auto dispatcher = std::make_shared<CCommandDispatcher>();
    dispatcher->Register(kClientHello, 8, [&](const CCommandRecord&) { SetEvent(hello); });
    // Held before the acknowledgement, as a filter that hangs would.
    dispatcher->Register(WCS_MSG_SNAPSHOT_DONE, 0, [&](const CCommandRecord&) { WaitForSingleObject(release, 15000); },
                         TRUE);
    CChannelServer server;
    ASSERT_EQ(server.Start(EmptySetup(), dispatcher, NULL), S_OK);
    std::wstring line = L"ChannelClient.exe \"" + std::wstring(server.ChannelInfoPath()) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(L"ChannelClient.exe", &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process));
    ASSERT_EQ(WaitForSingleObject(hello, 10000), WAIT_OBJECT_0);
    // The client echoes this message on channel 1, where the in-place handler holds back the
    // acknowledgement. That leaves the client's writer waiting for a reply.
    ASSERT_TRUE(server.PostMessageRecord(WCS_MSG_SNAPSHOT_DONE, NULL, 0, 1000));
    // Shorter than the handler's 15 seconds, so a client that ends in this time did so by its own
    // timeout and not because the acknowledgement came after all.
    DWORD waited = WaitForSingleObject(process.hProcess, 12000);
    // Frees the handler whatever the result, so that the Stop below does not have to wait for a
    // blocked thread.
    SetEvent(release);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    // 3 is the code the client returns in this case, which tells it from the 0 of a normal quit.
    EXPECT_EQ(exitCode, 3u);
    // A client that is still hanging would otherwise outlive the test.
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(server.Stop(), S_OK);
    // The handlers use both events, so they are closed only after the stop.
    CloseHandle(release);
    CloseHandle(hello);
}

}  // namespace
