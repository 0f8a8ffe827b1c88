#include "file_commands.h"

#include "codepage.h"
#include "com_cipher.h"

#include <algorithm>

namespace {
// Bytes left from an earlier exchange that failed half-way (the rest of a
// frame after line noise, say) would be read as this one's answer, and
// every action after it would fail too: they are dropped before the
// request, as the handshake drops them.
void DropStaleInput(TComCipher80XX &driver)
{
    driver.DropPendingInput();
}
} // namespace

void GetFile(const QString &name, QByteArray &output, int command, const TProgressCallback &progress,
             TComCipher80XX &driver, qsizetype maxSize)
{
    DropStaleInput(driver);
    output = ToAnsi(name);
    const QByteArray request = output;
    SendCommand(driver, 1, command, &request);
    ReceiveMessage(driver, command, output, progress, maxSize);
}

int ParseBlockSize(const QByteArray &text)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    // Leading zeros do not change the number; more than 4 significant digits
    // is above 1024 anyway (and would overflow an int sooner or later).
    qsizetype first = 0;
    while (first < text.size() - 1 && text.at(first) == '0')
        ++first;
    const QByteArray significant = text.mid(first);
    const int value = significant.size() > 4 ? kMaxBlockSize : std::min(significant.toInt(), kMaxBlockSize);
    return value < kMinBlockSize ? -1 : value;
}

bool PutFile(const QString &name, const QByteArray &data, int command, const TProgressCallback &progress,
             TComCipher80XX &driver)
{
    DropStaleInput(driver);
    const QByteArray request = ToAnsi(name);
    SendCommand(driver, 1, command, &request);

    QByteArray answer;
    ReceiveMessage(driver, Command::Ack, answer, nullptr, kMaxAckSize);
    if (answer.isEmpty())
        return false;
    const int blockSize = ParseBlockSize(answer);
    if (blockSize < 0)
        return false;
    if (data.isEmpty())
        return true;
    return SendMessageInBlocks(driver, data, command, blockSize, 2, progress);
}

void EndLink(TComCipher80XX &driver)
{
    SendCommand(driver, 1, Command::Disconnect, nullptr);
}
