#ifndef VOLTARYX_PROTOCOL_H
#define VOLTARYX_PROTOCOL_H

#include "cmdinfo.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcLink)

// The wire format of the tester, both ways: the only code that knows it.

// Reflected CRC-8 (x^8+x^5+x^4+1), initial 0xFF, no final XOR.
quint8 calcCrc8(const QByteArray &data);

// Frames a body: appends the check digits, puts "_" and the length in
// front and CR LF behind.
QString frameBody(const QString &body);

// Builds the command line for info.cmd into out. For a code outside 0..9
// the existing content of out is framed unchanged.
void encodeCommand(const CmdInfo &info, QString &out);

// Cuts lines from the front of buffer until one has a correct length
// (returns true and its payload) or three bad lines have been dropped.
// A partial line stays in the buffer.
bool extractFrame(QString &buffer, QString &payload);

// Decodes at most one line of buffer into records[channel] (an array of
// kRecordCount). Returns the channel named by the reply, 0 when nothing
// was decoded.
int decodeReply(QString &buffer, CmdInfo *records);

// Field decoders, one per reply type; each sets connectCnt to 50 and then
// stores every field that converts.
void decodeParamEcho(const QString &payload, CmdInfo &rec);   // 0
void decodeStatus(const QString &payload, CmdInfo &rec);      // 1, 2
void decodeAdjust(const QString &payload, CmdInfo &rec);      // 3
void decodeNewChannel(const QString &payload, CmdInfo &rec);  // 4
void decodeDiyEcho(const QString &payload, CmdInfo &rec);     // 5
void decodeWorkRecord(const QString &payload, CmdInfo &rec);  // 6
void decodeDiyReadback(const QString &payload, CmdInfo &rec); // 7
void decodeStampEcho(const QString &payload, CmdInfo &rec);   // 8
void decodeStamps(const QString &payload, CmdInfo &rec);      // 9

// Text of the tester's acknowledgement of a renumbering; it follows the
// new number in the reply to command 4.
inline QString newChannelAckText() { return QStringLiteral("END"); }

#endif
