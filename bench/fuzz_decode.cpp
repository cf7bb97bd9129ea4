// libFuzzer target for frame extraction and reply decoding.
//
// The first byte picks a mode: raw bytes fed in chunks the way the serial
// worker delivers them, or a body framed with a correct check so that the
// field decoders see arbitrary content.
#include "protocol.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void checkRecords(const CmdInfo *recs, int ch)
{
    if (ch < 0 || ch > kMaxChannel)
        abort();
    if (ch > 0 && recs[ch].connectCnt != 50)
        abort();
    // Records above the last channel are never written.
    for (int i = kMaxChannel + 1; i < kRecordCount; ++i)
        if (recs[i].cmd != -1 || recs[i].connectCnt != 0)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static CmdInfo *recs = new CmdInfo[kRecordCount];
    const uint8_t mode = data[0];
    ++data;
    --size;

    if (mode & 1) {
        const QString body = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
        QString buf = frameBody(body);
        const int ch = decodeReply(buf, recs);
        checkRecords(recs, ch);
        return 0;
    }

    // Chunked arrival: the low bits of each chunk's first byte give its length.
    QString buf;
    size_t i = 0;
    while (i < size) {
        const size_t n = std::min<size_t>(size - i, 1 + (data[i] % 64));
        if (buf.size() > 799)
            buf.clear();
        buf += QString::fromLatin1(reinterpret_cast<const char *>(data + i), int(n));
        i += n;
        const int before = buf.size();
        const int ch = decodeReply(buf, recs);
        checkRecords(recs, ch);
        if (buf.size() > before)
            abort();
        QString payload;
        QString copy = buf;
        if (extractFrame(copy, payload) && payload.size() + 3 > before)
            abort();
    }
    return 0;
}
