/*
 * Implements the host side of a filter call: functions over the C heap fill the memory and pixel
 * suites, and a session's constructor ties those tables and its own address to the video record.
 * The time and frame callbacks get that address back and read the session through it. Suites and
 * live counters are shared by all sessions, while the record and time base belong to one. Call
 * SetTimebase before SetFrameTime, which multiplies by the sample size then in force.
 */
#include "platform/host/host_session.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/host/spare_blocks.h"

namespace {

// The block's address stays put while Data may move, so a THandle survives SetHandleSize but a
// data pointer read earlier may not.
struct THandleBlock {
    char* Data; // first member: a THandle is the address of this pointer
    std::int32_t Size;
};

// Countdown for NewPtr: negative disables it. With 2, two calls pass and lower it to 0, then calls
// fail until FailPointersAfter sets another value.
std::atomic<long> gPointerFailAfter{-1};
std::atomic<long> gLivePointers{0};
std::atomic<long> gLiveHandles{0};
std::atomic<long> gLivePixelBuffers{0};

THandleBlock* BlockOf(THandle handle) {
    return reinterpret_cast<THandleBlock*>(handle);
}

void LockHandle(THandle) {}
void UnlockHandle(THandle) {}

// Growth is zeroed as in NewHandle: from 10 to 16 bytes, bytes 10 to 15 are cleared. On failure
// the old data and size stay valid. Size 0 still asks for one byte, since realloc with 0 may free
// the block.
std::int32_t SetHandleSize(THandle handle, std::int32_t size) {
    if (!handle || size < 0) return -1;
    THandleBlock* block = BlockOf(handle);
    char* data = static_cast<char*>(std::realloc(block->Data, size > 0 ? std::size_t(size) : 1));
    if (!data) return -1;
    if (size > block->Size) std::memset(data + block->Size, 0, std::size_t(size - block->Size));
    block->Data = data;
    block->Size = size;
    return 0;
}

// The contents are not cleared, and a reused spare block still holds old data, so callers must
// write before they read.
char* NewPtr(std::int32_t size) {
    if (size < 0) return nullptr;
    long left = gPointerFailAfter.load();
    if (left == 0) return nullptr;
    if (left > 0) gPointerFailAfter.store(left - 1);
    const std::size_t bytes = size > 0 ? std::size_t(size) : 1;
    char* p = static_cast<char*>(spare_blocks::Take(bytes));
    if (!p) p = static_cast<char*>(std::malloc(bytes));
    if (p) ++gLivePointers;
    return p;
}

void DisposePtr(char* pointer) {
    if (!pointer) return;
    // Drops even when the block is kept for reuse, so the count covers what callers hold, not what
    // the heap has handed out.
    --gLivePointers;
    if (!spare_blocks::Keep(pointer)) std::free(pointer);
}

THandle NewHandleClear(std::int32_t size) {
    return THostSession::NewHandle(size);
}

void* GetMainWindow() {
    return nullptr;
}

char* GetPixels(TPixelBuffer* buffer) {
    return buffer ? reinterpret_cast<char*>(buffer->Pixels) : nullptr;
}
void GetBounds(TPixelBuffer* buffer, TRect* bounds) {
    if (buffer && bounds) *bounds = buffer->Bounds;
}
std::int32_t GetRowBytes(TPixelBuffer* buffer) {
    return buffer ? buffer->RowBytes : 0;
}

// Rows are packed, so a width of 1920 gives 7680 row bytes. Pixels start as zero; empty or
// inverted bounds give nullptr.
TPixelBuffer* NewPixelBuffer(const TRect* bounds) {
    if (!bounds) return nullptr;
    const long w = long(bounds->Right) - bounds->Left, h = long(bounds->Bottom) - bounds->Top;
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536) return nullptr;
    auto* buffer = new TPixelBuffer;
    buffer->Bounds = *bounds;
    buffer->RowBytes = std::int32_t(w * 4);
    buffer->Pixels = static_cast<std::uint8_t*>(std::calloc(std::size_t(w * h), 4));
    buffer->Owned = true;
    if (!buffer->Pixels) {
        delete buffer;
        return nullptr;
    }
    ++gLivePixelBuffers;
    return buffer;
}

void DisposePixelBuffer(TPixelBuffer* buffer) {
    // Borrowed buffers are session members over the caller's pixels, so neither part may be freed
    // here.
    if (!buffer || !buffer->Owned) return;
    --gLivePixelBuffers;
    std::free(buffer->Pixels);
    delete buffer;
}

TMemorySuite gMemorySuite = {LockHandle,
                             UnlockHandle,
                             THostSession::HandleSize,
                             DisposePtr,
                             THostSession::NewHandle,
                             SetHandleSize,
                             THostSession::DisposeHandle,
                             NewHandleClear,
                             NewPtr};
TWindowSuite gWindowSuite = {nullptr, GetMainWindow};
TPixelSuite gPixelSuite = {GetPixels, GetBounds, GetRowBytes, NewPixelBuffer, DisposePixelBuffer};

} // namespace

// The time suite is built here because its callbacks are private members, out of reach of the
// tables above. The record stores this object's address, so a copied record would still call back
// into this session.
THostSession::THostSession() {
    static TTimeSuite timeSuite = [] {
        TTimeSuite suite{};
        suite.GetTimebase = &THostSession::GetTimebase;
        suite.GetPlayheadTime = &THostSession::GetPlayheadTime;
        suite.GetClipStartTime = &THostSession::GetClipStartTime;
        return suite;
    }();
    SuiteTable.Memory = &gMemorySuite;
    SuiteTable.Window = &gWindowSuite;
    SuiteTable.Pixels = &gPixelSuite;
    SuiteTable.Time = &timeSuite;
    RecordData.Suites = &SuiteTable;
    RecordData.TimeData = this;
    RecordData.CallbackData = this;
    RecordData.GetFrame = &THostSession::GetFrame;
}

THostSession::~THostSession() {
    DisposeHandle(RecordData.SettingsHandle);
    if (RecordData.Source != &SourceBuffer) DisposePixelBuffer(RecordData.Source);
    if (RecordData.Destination != &DestinationBuffer) DisposePixelBuffer(RecordData.Destination);
    // Work buffers kept for the next frame go back with the session.
    spare_blocks::Release();
}

void THostSession::SetTimebase(std::int32_t scale, std::int32_t sampleSize) {
    TimeScale = scale;
    TimeSampleSize = sampleSize;
}

// With a sample size of 1001, frame 30 becomes time 30030.
void THostSession::SetFrameTime(std::int32_t frame, std::int32_t clipLength) {
    RecordData.CurrentTime = std::int32_t(std::int64_t(frame) * TimeSampleSize);
    RecordData.Duration = std::int32_t(std::int64_t(clipLength) * TimeSampleSize);
}

void THostSession::SetFrames(std::uint8_t* source, std::uint8_t* destination, int width, int height,
                             int rowBytes) {
    // Buffers that replaced the session's own must be disposed before the record's pointers are
    // overwritten. The new pixels stay the caller's and must outlive their use through the record.
    if (RecordData.Source != &SourceBuffer) DisposePixelBuffer(RecordData.Source);
    if (RecordData.Destination != &DestinationBuffer) DisposePixelBuffer(RecordData.Destination);
    SourceBuffer = TPixelBuffer{TRect{0, 0, width, height}, rowBytes, source, false};
    DestinationBuffer = TPixelBuffer{TRect{0, 0, width, height}, rowBytes, destination, false};
    RecordData.Source = &SourceBuffer;
    RecordData.Destination = &DestinationBuffer;
}

void THostSession::AdoptSettings(THandle handle) {
    // Adopting the handle already held must not dispose it, or the record would keep a dangling
    // handle.
    if (RecordData.SettingsHandle != handle) DisposeHandle(RecordData.SettingsHandle);
    RecordData.SettingsHandle = handle;
}

// Makes two allocations, the block and its zeroed data, and undoes the first if the second fails.
// Size 0 gets one real byte but is recorded as 0.
THandle THostSession::NewHandle(std::int32_t size) {
    if (size < 0) return nullptr;
    auto* block = static_cast<THandleBlock*>(std::malloc(sizeof(THandleBlock)));
    if (!block) return nullptr;
    block->Data = static_cast<char*>(std::calloc(size > 0 ? std::size_t(size) : 1, 1));
    block->Size = size;
    if (!block->Data) {
        std::free(block);
        return nullptr;
    }
    ++gLiveHandles;
    return &block->Data;
}

void THostSession::DisposeHandle(THandle handle) {
    if (!handle) return;
    THandleBlock* block = BlockOf(handle);
    --gLiveHandles;
    std::free(block->Data);
    std::free(block);
}

std::int32_t THostSession::HandleSize(THandle handle) {
    return handle ? BlockOf(handle)->Size : 0;
}

void THostSession::FailPointersAfter(long successes) {
    gPointerFailAfter.store(successes);
}
long THostSession::LivePointers() {
    return gLivePointers.load();
}
long THostSession::LiveHandles() {
    return gLiveHandles.load();
}
long THostSession::LivePixelBuffers() {
    return gLivePixelBuffers.load();
}

void THostSession::GetTimebase(void* timeData, std::int32_t* scale, std::int32_t* sampleSize) {
    auto* session = static_cast<THostSession*>(timeData);
    if (scale) *scale = session ? session->TimeScale : 0;
    if (sampleSize) *sampleSize = session ? session->TimeSampleSize : 0;
}

std::int32_t THostSession::GetPlayheadTime(void* timeData) {
    auto* session = static_cast<THostSession*>(timeData);
    return session ? session->RecordData.CurrentTime : 0;
}

// Clips start at 0 here, so the play head time is also the position in the clip.
std::int32_t THostSession::GetClipStartTime(void*) {
    return 0;
}

// The bounds argument is ignored; the provider sees only the time and the buffer. Its false
// becomes -1.
std::int32_t THostSession::GetFrame(std::int32_t time, TPixelBuffer* buffer, const TRect*, void* data) {
    auto* session = static_cast<THostSession*>(data);
    if (!session || !buffer || !session->FrameProvider) return -1;
    return session->FrameProvider(time, *buffer) ? 0 : -1;
}
