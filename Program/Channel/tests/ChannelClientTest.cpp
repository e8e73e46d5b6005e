// The client's requests, queue and channel-2 messages, and rendezvous files that are absent,
// short or name objects that do not exist.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "Program/Channel/ShareMemoryCommunicator.h"
#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectClient.h"
#include "Program/Channel/VideoEffectRequests.h"
#include "Program/Channel/WebCameraRequest.h"
#include "Program/Common/Preference.h"
#include "Program/Helper/IniSection.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/Channel/tests/ChannelTestSupport.h"

using namespace ChannelTest;

namespace
{

// The record a request writes.
std::vector<BYTE> Record(CWebCameraRequest* request)
{
    // Filling with 0xEE instead of zero makes bytes the request never wrote stand out, so a
    // forgotten zero in a payload cannot pass by luck.
    std::vector<BYTE> view(WCS_CHANNEL_SIZE, 0xEE);
    request->Serialize(view.data(), (DWORD)view.size());
    WcsRecordHead head;
    memcpy(&head, view.data(), sizeof(head));
    // The record's length comes from the size word the request wrote itself. A size that cannot
    // fit behind the 8 head bytes gives the head alone, so a wild value fails the comparison and
    // does not size the vector.
    view.resize(sizeof(head) + (head.size <= WCS_CHANNEL_SIZE - 8 ? head.size : 0));
    return view;
}

std::vector<BYTE> Expected(uint32_t code, const std::vector<BYTE>& payload)
{
    // The size word counts the payload without the head: a request with no payload is 8 bytes
    // long, its code followed by 0.
    WcsRecordHead head = { code, (uint32_t)payload.size() };
    std::vector<BYTE> out(sizeof(head) + payload.size());
    memcpy(out.data(), &head, sizeof(head));
    std::copy(payload.begin(), payload.end(), out.begin() + sizeof(head));
    return out;
}

std::vector<BYTE> Words(std::initializer_list<uint32_t> words)
{
    std::vector<BYTE> out;
    // The words go out in memory order, low byte first: 320, 240 becomes 40 01 00 00 F0 00 00 00.
    for (uint32_t w : words)
        out.insert(out.end(), (BYTE*)&w, (BYTE*)&w + 4);
    return out;
}

}  // namespace


// Every request value writes its command code and payload; the table in one place.
TEST(VideoEffectRequests, EveryValueWritesItsRecord)
{
    // The value and data go into SendRequest; the code and payload are what must come out of
    // Serialize. Both are kept because some requests change their data on the way.
    struct Row { int value; uint32_t code; std::vector<BYTE> data; std::vector<BYTE> payload; };
    std::vector<BYTE> block520(520), block528(528), block1024(1024);
    // Multiplying by the odd number 7 gives 256 different bytes before the pattern repeats, so a
    // shifted copy shows. Bytes 518 and 519 come out as 43 and 50, not zero, which makes the
    // forced terminator below visible.
    for (size_t i = 0; i < block1024.size(); ++i)
        block1024[i] = (BYTE)(i * 7 + 1);
    std::copy(block1024.begin(), block1024.begin() + 520, block520.begin());
    std::copy(block1024.begin(), block1024.begin() + 528, block528.begin());
    // Bytes 518 and 519 are the last of 260 two-byte characters. The request must write them as
    // zero whatever the caller's block holds there.
    auto terminated = [](std::vector<BYTE> b) { b[518] = b[519] = 0; return b; };
    const std::vector<BYTE> none;
    // In most rows the payload equals the data. The exceptions are the brightness and contrast
    // rows, which share code 0x101D and put a 0 or 1 before the caller's word, and the rows with
    // 520 or 528 byte blocks, whose character 259 is forced to zero.
    const std::vector<Row> rows = {
        { E_SET_SNAPSHOT_FORMAT, 0x1201, Words({ 320, 240 }), Words({ 320, 240 }) },
        { E_SET_OUTPUT_FRAME_FORMAT, 0x1301, Words({ 160, 120 }), Words({ 160, 120 }) },
        { E_GET_RESOLUTION, 0x101F, Words({ 0x1234 }), Words({ 0x1234 }) },
        { E_GET_BRIGHTNESS, 0x101D, Words({ 0x1234 }), Words({ 0, 0x1234 }) },
        { E_GET_CONTRAST, 0x101D, Words({ 0x1234 }), Words({ 1, 0x1234 }) },
        { E_SET_PROPERTY, 0x101B, Words({ 0, 1, 77, 2 }), Words({ 0, 1, 77, 2 }) },
        { E_SHOW_PROPERTY_PAGE, 0x101E, Words({ 0x55 }), Words({ 0x55 }) },
        { E_SEND_TO_FILTER, 0x1014, block528, [&] { auto b = block528; b[518] = b[519] = 0; return b; }() },
        { E_SET_CAPTURE_DEVICE, 0x1019, Words({ 3 }), Words({ 3 }) },
        { E_CLEAR_ALL_EFFECT, 0x1022, Words({ 0, 5 }), Words({ 0, 5 }) },
        { E_RE_ENUM_CAPTURE_DEVICE, 0x1023, none, none },
        { E_SET_EFFECTS_DISABLED, 0x1701, Words({ 2 }), Words({ 2 }) },
        { E_SET_MIRROR, 0x1801, { 1 }, { 1 } },
        { E_GET_PATH_AND_NAME, 0x1027, Words({ 1, 0x99 }), Words({ 1, 0x99 }) },
        { E_START_AVATAR, 0x1601, block520, terminated(block520) },
        { E_STOP_AVATAR, 0x1602, none, none },
        { E_SET_SPEEDUP_AVATAR_SIZE, 0x1605, Words({ 160, 120 }), Words({ 160, 120 }) },
        { E_ENABLE_SPEEDUP_AVATAR, 0x1603, { 1 }, { 1 } },
        { E_ENABLE_OUTPUT_FRAME, 0x1303, { 1 }, { 1 } },
        { E_ENABLE_FREEHAND, 0x1411, { 0 }, { 0 } },
        { E_FREEHAND_CLEAR, 0x1401, none, none },
        { E_FREEHAND_PEN_DOWN, 0x1409, Words({ 1, 2 }), Words({ 1, 2 }) },
        { E_FREEHAND_PEN_UP, 0x140A, Words({ 3, 4 }), Words({ 3, 4 }) },
        { E_FREEHAND_STAMP, 0x1410, Words({ 1, 2, 0xFF00FF00 }), Words({ 1, 2, 0xFF00FF00 }) },
        { E_FREEHAND_ERASER_DOWN, 0x140B, Words({ 5, 6 }), Words({ 5, 6 }) },
        { E_FREEHAND_ERASER_UP, 0x140C, Words({ 7, 8 }), Words({ 7, 8 }) },
        { E_FREEHAND_MOVE, 0x140D, Words({ 9, 10 }), Words({ 9, 10 }) },
        { E_FREEHAND_PEN_COLOR, 0x1405, Words({ 0xFF112233 }), Words({ 0xFF112233 }) },
        { E_FREEHAND_PEN_WIDTH, 0x1403, Words({ 0x40000000 }), Words({ 0x40000000 }) },
        { E_FREEHAND_ERASER_WIDTH, 0x1407, Words({ 0x41000000 }), Words({ 0x41000000 }) },
        { E_FREEHAND_STAMP_SIZE, 0x140F, Words({ 11, 12 }), Words({ 11, 12 }) },
        { E_FREEHAND_STAMP_IMAGE, 0x140E, block520, terminated(block520) },
        { E_ENABLE_FILE_SHARING, 0x1501, { 1 }, { 1 } },
        { E_SET_FILE_SHARING_MODE, 0x1503, Words({ 2 }), Words({ 2 }) },
        { E_SET_STANDALONE_APP, 0x1028, block1024, block1024 },
    };
    // No window and no channel are needed here: requests wait in the client's own queue until they
    // are popped.
    CVideoEffectClient client(NULL);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // An empty vector's data() need not be NULL, so requests without data get an explicit
        // NULL.
        client.SendRequest(row.value, row.data.empty() ? NULL : row.data.data());
        // Popping straight after each send keeps one request in the queue, so priorities cannot
        // mix up the rows. The popped request belongs to the caller, who must delete it.
        std::unique_ptr<CWebCameraRequest> request(client.PopRequest());
        ASSERT_NE(request.get(), nullptr);
        EXPECT_EQ(Record(request.get()), Expected(row.code, row.payload));
        // Clones write the same record.
        std::unique_ptr<CWebCameraRequest> clone(request->Clone());
        EXPECT_EQ(Record(clone.get()), Expected(row.code, row.payload));
    }
    // A snapshot path is copied as a string: 259 characters at most, then the flash word 1.
    std::wstring longPath(300, L'a');
    // The short path must arrive whole. The one of 300 characters must be cut to 259, which leaves
    // the last of 260 places for the terminator.
    for (const std::wstring& path : { std::wstring(L"C:\\shot.jpg"), longPath }) {
        client.SendRequest(E_SNAPSHOT, path.c_str());
        std::unique_ptr<CWebCameraRequest> request(client.PopRequest());
        ASSERT_NE(request.get(), nullptr);
        std::vector<BYTE> record = Record(request.get());
        // The 524 bytes are 260 two-byte characters, 520 bytes, and the 4-byte flash word.
        // Stopping here on a wrong size keeps the copy below from reading past the record.
        ASSERT_EQ(record.size(), 8u + 524u);
        WcsPayloadSnapshot snapshot;
        memcpy(&snapshot, record.data() + 8, sizeof(snapshot));
        // For the short path substr(0, 259) returns the whole string, so one check serves both
        // cases.
        EXPECT_EQ(std::wstring(snapshot.path), path.substr(0, 259));
        EXPECT_EQ(snapshot.flash, 1);
    }
    // Values out of range, and data missing where a value needs it, queue nothing.
    client.SendRequest(-1, NULL);
    // These tests use 37 request values: the table's 35 rows, E_SNAPSHOT and
    // E_SEND_FILE_SHARING_BUF. If 37 ever becomes a real value, this line must move on.
    client.SendRequest(37, NULL);
    client.SendRequest(E_SET_MIRROR, NULL);
    client.SendRequest(E_SNAPSHOT, NULL);
    // One check covers all four calls, because each request sent earlier was popped again and the
    // queue was empty before them.
    EXPECT_FALSE(client.HasPendingRequest());
}

// Priority 1 leaves before priority 2; requests of one priority leave in the order they came.
TEST(VideoEffectRequests, QueueOrderIsPriorityThenArrival)
{
    CVideoEffectClient client(NULL);
    std::vector<BYTE> effect(528, 0);
    const uint32_t modes[3] = { 0, 1, 2 };
    // The first byte of the block marks each effect request, so the three can be told apart once
    // they are popped.
    effect[0] = 'A';
    client.SendRequest(E_SEND_TO_FILTER, effect.data());
    // The same buffer is changed after it was sent. The expected A, B, C order therefore also
    // proves that each request keeps its own copy; a kept pointer would yield C three times.
    effect[0] = 'B';
    client.SendRequest(E_SEND_TO_FILTER, effect.data());
    const uint32_t kinds[2] = { 0, 5 };
    client.SendRequest(E_CLEAR_ALL_EFFECT, kinds);
    for (const uint32_t& mode : modes)
        client.SendRequest(E_SET_FILE_SHARING_MODE, &mode);
    effect[0] = 'C';
    client.SendRequest(E_SEND_TO_FILTER, effect.data());
    std::vector<std::pair<uint32_t, BYTE>> order;
    while (client.HasPendingRequest()) {
        std::unique_ptr<CWebCameraRequest> request(client.PopRequest());
        std::vector<BYTE> record = Record(request.get());
        // Bytes 0 to 3 are the command code and byte 8 is the first payload byte: the letter of an
        // effect, or the low byte of the first word for the other two kinds.
        order.push_back({ *(uint32_t*)record.data(), record[8] });
    }
    // Sent were A, B, clear, modes 0, 1, 2, then C. The clear and the modes have priority 1 and
    // overtake A and B but keep their own order; C, sent last, stays behind B.
    const std::vector<std::pair<uint32_t, BYTE>> expected = {
        { 0x1022, 0 }, { 0x1503, 0 }, { 0x1503, 1 }, { 0x1503, 2 }, { 0x1014, 'A' }, { 0x1014, 'B' }, { 0x1014, 'C' },
    };
    EXPECT_EQ(order, expected);
    // Popping an empty queue returns NULL, so a caller may pop without asking HasPendingRequest
    // first.
    EXPECT_EQ(client.PopRequest(), nullptr);
}

// Drawing moves: only the second, fourth ... of the run are prepared.
TEST(VideoEffectRequests, EverySecondMoveIsPrepared)
{
    CVideoEffectClient client(NULL);
    const uint32_t point[2] = { 1, 2 };
    std::vector<bool> prepared;
    // The client counts the moves of a run: calls 1 and 3 return false and are dropped, calls 2
    // and 4 return true and leave a request ready to write.
    for (int i = 0; i < 4; ++i)
        prepared.push_back(client.PrepareSyncRequest(E_FREEHAND_MOVE, point));
    EXPECT_EQ(prepared, (std::vector<bool>{ false, true, false, true }));
    // A pen-down is refused here, and the refusal must not disturb the move prepared by the fourth
    // call; the record written below is still that move.
    EXPECT_FALSE(client.PrepareSyncRequest(E_FREEHAND_PEN_DOWN, point));
    std::vector<BYTE> view(64, 0);
    client.WriteSyncRequest(view.data());
    // The record is 16 bytes: the 8-byte head and the two coordinates.
    EXPECT_EQ(std::vector<BYTE>(view.begin(), view.begin() + 16), Expected(0x140D, Words({ 1, 2 })));
}

// A file-sharing picture of 101 x 50 in 24-bit RGB: 50 rows of 304 bytes behind the header; a
// missing file goes as an empty picture.
TEST(VideoEffectRequests, FileSharingPictureRows)
{
    std::wstring path = TempFileName(L"Sharing", L".bmp");
    {
        // Rows of a bitmap are padded to a multiple of four bytes: 101 pixels of 3 bytes make 303,
        // rounded up to 304. A width that needs padding catches code that packs the rows tightly.
        const int w = 101, h = 50, stride = 304;
        BITMAPFILEHEADER fh = {};
        BITMAPINFOHEADER ih = {};
        ih.biSize = sizeof(ih);
        ih.biWidth = w;
        // A positive height means the rows are stored bottom-up in the file, so the request has to
        // turn them round to deliver the top row first.
        ih.biHeight = h;
        ih.biPlanes = 1;
        ih.biBitCount = 24;
        ih.biSizeImage = stride * h;
        fh.bfType = 0x4D42;
        // The pixels follow the two headers directly, at 14 + 40 = 54 bytes, and the whole file is
        // 54 + 15200 = 15254 bytes long.
        fh.bfOffBits = sizeof(fh) + sizeof(ih);
        fh.bfSize = fh.bfOffBits + ih.biSizeImage;
        std::vector<BYTE> pixels(stride * h, 0);
        // File row 0 is the bottom of the picture and gets blue 49; file row 49 is the top and
        // gets 0. Counted from the top, each row then carries its own number.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[y * stride + x * 3] = (BYTE)(h - 1 - y);   // blue = row from the top
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, &fh, sizeof(fh), &written, NULL);
        WriteFile(file, &ih, sizeof(ih), &written, NULL);
        WriteFile(file, pixels.data(), (DWORD)pixels.size(), &written, NULL);
        CloseHandle(file);
    }
    CVideoEffectClient client(NULL);
    CString strPath(path.c_str());
    // This request takes a pointer to a CString, unlike E_SNAPSHOT, which takes the characters
    // themselves.
    client.SendRequest(E_SEND_FILE_SHARING_BUF, &strPath);
    std::unique_ptr<CWebCameraRequest> request(client.PopRequest());
    ASSERT_NE(request.get(), nullptr);
    std::vector<BYTE> view(WCS_CHANNEL_SIZE, 0xEE);
    request->Serialize(view.data(), (DWORD)view.size());
    // The file goes only after the first Serialize, so it is there whether the picture is read
    // when the request is sent or when it is written.
    DeleteFileW(path.c_str());
    WcsRecordHead head;
    WcsPayloadSharingImage image;
    memcpy(&head, view.data(), 8);
    memcpy(&image, view.data() + 8, 16);
    EXPECT_EQ(head.code, 0x1509u);
    // The size word covers the 16-byte picture header alone; the 15200 bytes of rows behind it are
    // not counted. Record() would cut them off, which is why this test reads the view itself.
    EXPECT_EQ(head.size, 16u);
    EXPECT_EQ(image.width, 101);
    EXPECT_EQ(image.height, 50);
    EXPECT_EQ(image.topDown, 1);
    EXPECT_EQ(image.pixelFormat, 0x21808u);
    // Rows start at 24, behind the 8-byte head and the 16-byte picture header. The byte compared
    // is the blue of each row's first pixel, 0 at the top and 49 at the bottom.
    for (int y = 0; y < 50; ++y)
        ASSERT_EQ(view[24 + y * 304], (BYTE)y) << "row " << y;
    // The rows end at 24 + 15200 = 15224, and the byte there must still be the filling.
    EXPECT_EQ(view[24 + 50 * 304], 0xEE) << "nothing behind the rows";
    // A view too small for the rows gets an empty picture.
    std::vector<BYTE> small(24 + 304 * 10, 0xEE);
    // This view has 24 + 3040 = 3064 bytes, room for ten rows, while the whole picture needs
    // 15224.
    request->Serialize(small.data(), (DWORD)small.size());
    memcpy(&image, small.data() + 8, 16);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    // A file that cannot be read.
    std::unique_ptr<CWebCameraRequest> missing(request->Clone());
    CString strMissing(L"C:\\no such folder\\none.png");
    client.SendRequest(E_SEND_FILE_SHARING_BUF, &strMissing);
    missing.reset(client.PopRequest());
    // The view still holds the 101 x 50 header of the first picture, so the zeros checked below
    // must have been written by this call.
    missing->Serialize(view.data(), (DWORD)view.size());
    memcpy(&image, view.data() + 8, 16);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
}

// Channel-2 messages as the reader thread hands them over, posted to a real window.
TEST(VideoEffectClientMessages, DeviceListsSelectionsAndSnapshots)
{
    // Declared first and so destroyed last, after the client and the frame that use the settings
    // changed in this test.
    CRegistrySandbox sandbox(false);
    CFrameWindow frame;
    CVideoEffectClient client(frame.Handle());
    std::vector<BYTE> view(0x4000, 0);
    // Only the head and payload are overwritten. Bytes of a longer earlier message stay behind
    // them, so the client has to go by the size word to find the end.
    auto write = [&](uint32_t code, const std::vector<BYTE>& payload) {
        WcsRecordHead head = { code, (uint32_t)payload.size() };
        memcpy(view.data(), &head, 8);
        if (!payload.empty())
            memcpy(view.data() + 8, payload.data(), payload.size());
    };
    // The count is a parameter of its own and need not match the records passed, which lets a
    // message claim more devices than it carries.
    auto list = [&](std::vector<CaptureDeviceRecord> devices, int32_t selected, int32_t count) {
        std::vector<BYTE> p = Words({ (uint32_t)count, (uint32_t)selected });
        for (const CaptureDeviceRecord& d : devices)
            p.insert(p.end(), (const BYTE*)&d, (const BYTE*)&d + sizeof(d));
        return p;
    };
    const CaptureDeviceRecord a = DeviceRecord(L"Cam A", L"\\\\?\\usb#vid_1111&pid_2222#1", L"@device:a");
    const CaptureDeviceRecord b = DeviceRecord(L"Cam B", L"\\\\?\\root#b", L"@device:b");

    // A list with a selection: LIST, LOST (no earlier device), SELECT.
    write(WCS_MSG_DEVICE_INFO, list({ a, b }, 1, 2));
    // OnReceive returns 0 when it has taken the message and 1 when the message stays, as the last
    // checks of this test show.
    EXPECT_EQ(client.OnReceive(view.data()), 0);
    // The client posts its notices, so the frame records them only once the messages are pumped.
    frame.Pump(50);
    EXPECT_EQ(frame.Order(), (std::vector<UINT>{ WM_IM_MODE_DEVICE_LIST, WM_IM_MODE_DEVICE_LOST, WM_IM_MODE_DEVICE_SELECT }));
    EXPECT_EQ(client.GetSelectedDevice(), 1);
    ASSERT_EQ(client.GetDeviceNames().size(), 2u);

    // The selected device comes back at another position with its stored moniker: SELECT only.
    SetCaptureDeviceMonikerName(CString(L"@device:b"));
    // Clearing the record makes the next Order() show this step's messages alone.
    frame.Clear();
    write(WCS_MSG_DEVICE_INFO, list({ b, a }, 1, 2));
    EXPECT_EQ(client.OnReceive(view.data()), 0);
    frame.Pump(50);
    EXPECT_EQ(frame.Order(), (std::vector<UINT>{ WM_IM_MODE_DEVICE_LIST, WM_IM_MODE_DEVICE_SELECT }));
    // The message selects index 1, now Cam A, yet the result is 0: the record whose moniker equals
    // the stored @device:b wins over the index sent.
    EXPECT_EQ(client.GetSelectedDevice(), 0);
    EXPECT_EQ(client.GetLostDeviceName(), CString(L"Cam B"));

    // A selection answer of -1 keeps the lost name; a valid one clears it; both clear DeviceResolution.
    SetDeviceResolution(CString(L"640 x 480"));
    frame.Clear();
    // 0xFFFFFFFF is read as the signed index -1, meaning that no device is selected.
    write(WCS_MSG_SELECT_DEVICE, Words({ 0xFFFFFFFF }));
    EXPECT_EQ(client.OnReceive(view.data()), 0);
    EXPECT_EQ(client.GetSelectedDevice(), -1);
    EXPECT_EQ(client.GetLostDeviceName(), CString(L"Cam B"));
    CString resolution;
    GetDeviceResolution(resolution);
    EXPECT_TRUE(resolution.IsEmpty());
    write(WCS_MSG_SELECT_DEVICE, Words({ 1 }));
    EXPECT_EQ(client.OnReceive(view.data()), 0);
    EXPECT_EQ(client.GetSelectedDevice(), 1);
    EXPECT_TRUE(client.GetLostDeviceName().IsEmpty());
    frame.Pump(50);
    // Both selection answers were received before this pump, and each posted one arrival notice,
    // the one of -1 included.
    EXPECT_EQ(frame.Count(WM_IM_MODE_DEVICE_ARRIVAL), 2);

    // A count beyond the records the message holds reads only those records.
    frame.Clear();
    write(WCS_MSG_DEVICE_INFO, list({ a }, 0, 100000));
    EXPECT_EQ(client.OnReceive(view.data()), 0);
    // The names drop from two to one, so a new list replaces the old one and is not added to it.
    EXPECT_EQ(client.GetDeviceNames().size(), 1u);
    // The posted notices must be pumped out before the next Clear, which drops recorded messages
    // only. Otherwise they would turn up in the order checked for the empty list.
    frame.Pump(50);
    // A list of none: LIST and LOST, no SELECT.
    frame.Clear();
    write(WCS_MSG_DEVICE_INFO, list({}, 0, 0));
    EXPECT_EQ(client.OnReceive(view.data()), 0);
    frame.Pump(50);
    EXPECT_EQ(frame.Order(), (std::vector<UINT>{ WM_IM_MODE_DEVICE_LIST, WM_IM_MODE_DEVICE_LOST }));
    EXPECT_EQ(client.GetSelectedDevice(), -1);
    EXPECT_TRUE(client.GetDeviceNames().empty());

    // Snapshot saved: posted; without a frame window the message stays; unknown codes stay.
    write(WCS_MSG_SNAPSHOT_DONE, {});
    EXPECT_EQ(client.OnReceive(view.data()), 0);
    frame.Pump(50);
    EXPECT_EQ(frame.Count(WM_SNAPSHOT_FINISHED), 1);
    CVideoEffectClient orphan(NULL);
    // The view still holds the snapshot message that the client with a window accepted; only the
    // missing window makes the difference.
    EXPECT_EQ(orphan.OnReceive(view.data()), 1);
    write(WCS_MSG_QUIT, {});
    EXPECT_EQ(client.OnReceive(view.data()), 1);
}


// A device whose path holds a camera id that DevicePID.ini lists gets the display name from there.
TEST(VideoEffectClientMessages, BuiltInCameraName)
{
    // The key is in upper case and the device path below in lower case, so the match has to ignore
    // case and find the id inside the longer path.
    GetDevicePidIni().SetValue(CString(L"USB#VID_1111&PID_2222"), CString(L"Built-in Camera"));
    CVideoEffectClient client(NULL);
    client.AddDeviceName(CString(L"USB Video Device"), CString(L"\\\\?\\usb#vid_1111&pid_2222&mi_00#7&1"));
    // The second camera's id is not listed. Adding it must leave the built-in names found for the
    // first one as they are.
    client.AddDeviceName(CString(L"Other"), CString(L"\\\\?\\usb#vid_3333&pid_4444#1"));
    EXPECT_EQ(client.GetDeviceNames().size(), 2u);
    // The device name is the one the camera was added with, while the display name is the value
    // stored under its id.
    EXPECT_EQ(client.GetBuiltInDeviceName(), CString(L"USB Video Device"));
    EXPECT_EQ(client.GetBuiltInDisplayName(), CString(L"Built-in Camera"));
}

// Initialize queues the re-enumeration, and the avatar speed-up pair only when its size is stored.
TEST(VideoEffectRendezvous, StartUpRequests)
{
    CRegistrySandbox sandbox(false);
    // Nobody creates objects with this suffix, so no channel opens and the start-up requests stay
    // in the queue for the test to read.
    CRendezvousFileGuard file(RendezvousBytes(1, 2, L"WCnone4", {}, -1));
    // The helper empties the queue while it lists the codes, so it can be used once for each
    // effect. On the way it checks that the stored text 176 x 144 became the words 176 and 144.
    auto codes = [](CVideoEffectClient* client) {
        std::vector<uint32_t> out;
        while (client->HasPendingRequest()) {
            std::unique_ptr<CWebCameraRequest> request(client->PopRequest());
            std::vector<BYTE> record = Record(request.get());
            out.push_back(*(uint32_t*)record.data());
            if (out.back() == WCS_CMD_SET_SPEEDUP_AVATAR_SIZE) {
                EXPECT_EQ(record, Expected(WCS_CMD_SET_SPEEDUP_AVATAR_SIZE, Words({ 176, 144 })));
            }
        }
        return out;
    };
    {
        CVideoEffect effect;
        ASSERT_TRUE(effect.Initialize(file.Path().c_str(), NULL));
        EXPECT_EQ(codes(effect.GetClient()), (std::vector<uint32_t>{ WCS_CMD_RE_ENUM_DEVICES }));
    }
    SetPrefString(CString(L"176 x 144"), L"CustomizeAvatarSize");
    {
        CVideoEffect effect;
        ASSERT_TRUE(effect.Initialize(file.Path().c_str(), NULL));
        // The size has to come before the switch that enables the speed-up, and both follow the
        // re-enumeration.
        EXPECT_EQ(codes(effect.GetClient()), (std::vector<uint32_t>{ WCS_CMD_RE_ENUM_DEVICES, WCS_CMD_SET_SPEEDUP_AVATAR_SIZE,
                                                                     WCS_CMD_ENABLE_SPEEDUP_AVATAR }));
    }
}

// Rendezvous files that are missing, short, without devices, cut inside the devices, or that
// name objects nobody created.
TEST(VideoEffectRendezvous, BadAndAbsentFiles)
{
    CFrameWindow frame;
    {
        CVideoEffect effect;
        EXPECT_FALSE(effect.Initialize(L"C:\\no such folder\\ZVWCS0.tmp", frame.Handle()));
        EXPECT_EQ(effect.GetClient(), nullptr);
        // After a failed Initialize there is no client or channel, and these calls must still
        // return. SendRequest and Stop give no result to check; getting past them is the test.
        EXPECT_EQ(effect.ReadSnapshotImage(), E_FAIL);
        effect.SendRequest(E_SET_MIRROR, "\1");
        effect.Stop();
    }
    std::vector<BYTE> whole = RendezvousBytes(1, 2, L"WCnone1", { DeviceRecord(L"Cam A", L"p", L"m") }, 0);
    {
        // The cut at 1200 lies before the one at 1446 used further down, and it leaves less
        // behind: here not even a client exists.
        CRendezvousFileGuard shortFile(std::vector<BYTE>(whole.begin(), whole.begin() + 1200));
        CVideoEffect effect;
        EXPECT_FALSE(effect.Initialize(shortFile.Path().c_str(), frame.Handle()));
        EXPECT_EQ(effect.GetClient(), nullptr);
    }
    {
        // Header words 0: no device part is read.
        CRendezvousFileGuard file(RendezvousBytes(0, 2, L"WCnone2", {}, 3));
        CVideoEffect effect;
        EXPECT_TRUE(effect.Initialize(file.Path().c_str(), frame.Handle()));
        ASSERT_NE(effect.GetClient(), nullptr);
        EXPECT_TRUE(effect.GetClient()->GetDeviceNames().empty());
        // The file names index 3, but its device part is skipped, so the selection stays at -1.
        EXPECT_EQ(effect.GetClient()->GetSelectedDevice(), -1);
        // Nothing is open: the requests stay queued and closing drains for its second only.
        EXPECT_FALSE(effect.GetCommunicator()->IsOpen());
        EXPECT_TRUE(effect.GetClient()->HasPendingRequest());
        EXPECT_EQ(effect.ReadOutputFrame(), E_FAIL);
        DWORD start = GetTickCount();
        effect.Uninitialize();
        // The limit leaves room above the one second of draining for a slow machine. The unsigned
        // difference stays right when the tick count wraps.
        EXPECT_LT(GetTickCount() - start, 4000u);
        EXPECT_EQ(effect.GetClient(), nullptr);
    }
    {
        // Cut before the {count, selected} pair: FALSE with client and channels in place.
        CRendezvousFileGuard cut(std::vector<BYTE>(whole.begin(), whole.begin() + 1446));
        CVideoEffect effect;
        EXPECT_FALSE(effect.Initialize(cut.Path().c_str(), frame.Handle()));
        // FALSE alone does not tell how far Initialize came. The client and channels are set up
        // before the device part is read, so a caller has to ask for them separately.
        EXPECT_NE(effect.GetClient(), nullptr);
        EXPECT_NE(effect.GetCommunicator(), nullptr);
    }
    {
        // Cut inside the device records: the list ends there; a selection beyond it is none.
        std::vector<BYTE> two = RendezvousBytes(1, 2, L"WCnone3",
                                                { DeviceRecord(L"Cam A", L"p", L"m"), DeviceRecord(L"Cam B", L"p", L"m") }, 1);
        // The records are the last part of the file, so losing 100 bytes damages only Cam B's
        // record. Cam A remains, and the stored selection 1 points past a list of one.
        CRendezvousFileGuard cut(std::vector<BYTE>(two.begin(), two.end() - 100));
        CVideoEffect effect;
        EXPECT_TRUE(effect.Initialize(cut.Path().c_str(), frame.Handle()));
        ASSERT_EQ(effect.GetClient()->GetDeviceNames().size(), 1u);
        EXPECT_EQ(effect.GetClient()->GetDeviceNames()[0], CString(L"Cam A"));
        EXPECT_EQ(effect.GetClient()->GetSelectedDevice(), -1);
    }
}

namespace
{

// The ten objects a virtual camera creates, made by the test in its place.
class CFakeChannels
{
public:
    explicit CFakeChannels(const std::vector<BYTE>& rendezvous)
    {
        ChannelInfoFixed fixed;
        // The bytes must hold at least the whole fixed part, as those from RendezvousBytes do.
        memcpy(&fixed, rendezvous.data(), sizeof(fixed));
        const ChannelNames& n = fixed.names;
        const WCHAR* mutexes[] = { n.wszWriteMutexName, n.wszReadMutexName, n.wszOutputFrameReadMutexName };
        const WCHAR* events[] = { n.wszWriteEventName, n.wszReadEventName, n.wszProcessMsgEventName,
                                  n.wszOutputFrameReadEventName };
        const WCHAR* sections[] = { n.wszSharedWriteMemoryName, n.wszSharedReadMemoryName,
                                    n.wszOutputFrameSharedReadMemoryName };
        // The mutexes start unowned, so whoever opens them can take them at once; the events below
        // are manual-reset and start unsignalled.
        for (const WCHAR* name : mutexes)
            m_handles.push_back(CreateMutexW(NULL, FALSE, name));
        for (const WCHAR* name : events)
            m_handles.push_back(CreateEventW(NULL, TRUE, FALSE, name));
        // The sections are listed in channel order, so index 0 is channel 1 and View(3) returns
        // m_views[2]. A mapping that failed leaves NULL there.
        for (int i = 0; i < 3; ++i) {
            m_handles.push_back(CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, WCS_CHANNEL_SIZE, sections[i]));
            m_views[i] = static_cast<BYTE*>(MapViewOfFile(m_handles.back(), FILE_MAP_WRITE, 0, 0, WCS_CHANNEL_SIZE));
        }
    }
    ~CFakeChannels()
    {
        for (BYTE* view : m_views)
            if (view != NULL)
                UnmapViewOfFile(view);
        for (HANDLE h : m_handles)
            if (h != NULL)
                CloseHandle(h);
    }
    // Channel 1, 2 or 3.
    BYTE* View(int channel) const { return m_views[channel - 1]; }

private:
    std::vector<HANDLE> m_handles;
    BYTE* m_views[3] = {};
};

}  // namespace

// Image blocks are handed to the frame only when complete and inside the section.
TEST(VideoEffectImages, OnlyCompleteBlocksThatFitReachTheFrame)
{
    CFrameWindow frame;
    std::vector<BYTE> bytes = RendezvousBytes(1, 2, L"WCimg1", {}, -1);
    // The objects must exist before Initialize opens them by name. As the effect is declared
    // later, it is also destroyed first, while they are still there.
    CFakeChannels fake(bytes);
    ASSERT_NE(fake.View(3), nullptr);
    CRendezvousFileGuard file(bytes);
    CVideoEffect effect;
    ASSERT_TRUE(effect.Initialize(file.Path().c_str(), frame.Handle()));
    ASSERT_TRUE(effect.GetCommunicator()->IsOpen());
    struct Row { int channel; uint32_t status, code; int32_t width, height, stride; HRESULT expected; };
    // A good row has 4 bytes a pixel: 8 x 4 with stride 32 is 128 bytes. A stride of 0x7FFFFFFF
    // times 4 rows passes 32 bits and would wrap to 0xFFFFFFFC, so the size check needs wider
    // arithmetic.
    const Row rows[] = {
        { 3, WCS_FRAME_READY, WCS_MSG_OUTPUT_FRAME, 8, 4, 32, S_OK },
        { 3, 0, WCS_MSG_OUTPUT_FRAME, 8, 4, 32, E_FAIL },                  // being rewritten
        { 3, WCS_SNAPSHOT_READY, WCS_MSG_OUTPUT_FRAME, 8, 4, 32, E_FAIL },  // the other block's status
        { 3, WCS_FRAME_READY, WCS_MSG_SNAPSHOT_IMAGE, 8, 4, 32, E_FAIL },
        { 3, WCS_FRAME_READY, WCS_MSG_OUTPUT_FRAME, 4000, 4000, 16000, E_FAIL },  // beyond the section
        { 3, WCS_FRAME_READY, WCS_MSG_OUTPUT_FRAME, 8, 4, 0x7FFFFFFF, E_FAIL },
        { 3, WCS_FRAME_READY, WCS_MSG_OUTPUT_FRAME, -8, 4, 32, E_FAIL },
        { 2, WCS_SNAPSHOT_READY, WCS_MSG_SNAPSHOT_IMAGE, 80, 60, 320, S_OK },
        { 2, WCS_FRAME_READY, WCS_MSG_OUTPUT_FRAME, 80, 60, 320, E_FAIL },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.channel << " " << row.width << "x" << row.height);
        WcsImageBlockHeader header;
        memset(&header, 0, sizeof(header));
        header.status = row.status;
        header.code = row.code;
        header.headerSize = 40;
        header.width = row.width;
        header.height = row.height;
        header.stride = row.stride;
        memcpy(fake.View(row.channel) + WCS_IMAGE_BLOCK_OFFSET, &header, sizeof(header));
        // The filling covers the larger accepted image, 320 * 60 = 19200 bytes; the small one uses
        // its first 128.
        memset(fake.View(row.channel) + WCS_IMAGE_PIXELS_OFFSET, 0x5A, 320 * 60);
        frame.Clear();
        HRESULT hr = row.channel == 3 ? effect.ReadOutputFrame() : effect.ReadSnapshotImage();
        EXPECT_EQ(hr, row.expected);
        // No pump is needed: the image reaches the window before the read call returns.
        const FrameMessage* m = frame.Last(row.channel == 3 ? WM_OUTPUT_FRAME : WM_SNAPSHOT_IMAGE);
        // A message must be there exactly when the call succeeded, so a refused block that still
        // reached the frame fails too.
        ASSERT_EQ(m != NULL, row.expected == S_OK);
        if (m != NULL) {
            EXPECT_EQ(m->format[0], (uint32_t)row.width);
            EXPECT_EQ(m->format[1], (uint32_t)row.height);
            EXPECT_EQ(m->format[2], (uint32_t)row.stride);
            EXPECT_EQ(m->data, std::vector<BYTE>((size_t)row.stride * row.height, 0x5A));
        }
    }
}
