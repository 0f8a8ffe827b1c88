#pragma once
// Helpers shared by the image tests: documents from XML snippets, scanner
// values from the information block's texts, sealed images and a record
// walker written from the format description, not from the reader.

#include "config_document.h"
#include "image_format.h"
#include "md5.h"
#include "scanner_values.h"

#include <QDomDocument>
#include <QList>
#include <QPair>

inline TScannerValues Scanner(const QString &sv, const QString &kn = QString(), bool wifi = false)
{
    TScannerValues values;
    values.AppVersion = ParseAppVersion(sv);
    values.KernelCode = ParseKernelCode(kn);
    values.DeviceFlag = wifi;
    return values;
}

// A document from the inner XML of <Config>.
inline TXMLConfigType DocumentFrom(const QString &innerXml)
{
    QDomDocument document;
    document.setContent(QStringLiteral("<Config>") + innerXml + QStringLiteral("</Config>"));
    return TXMLConfigType(document.documentElement());
}

inline QByteArray Sealed(const QByteArray &data)
{
    return data + Md5Hex(data).toLatin1() + QByteArray(1, '\0');
}

using TRecord = QPair<int, QByteArray>; // tag, value bytes (terminator excluded)

// The records of a data part, in order. The format comes from the version
// record at its start.
inline QList<TRecord> Records(const QByteArray &data)
{
    QList<TRecord> records;
    const bool format2 = data.size() >= 2 && data.at(1) == '2';
    qsizetype pos = 3;
    records.append({0, data.mid(1, 1)});
    while (pos < data.size()) {
        const int tag = quint8(data.at(pos++));
        qsizetype length = -1;
        if (format2) {
            length = quint8(data.at(pos)) | quint8(data.at(pos + 1)) << 8;
            pos += 2;
        }
        qsizetype size = length; // format 2: the length alone says where the next record starts
        if (!format2)
            switch (TagEncoding(quint8(tag))) {
            case TImageEncoding::Byte: size = 1; break;
            case TImageEncoding::Word: size = 2; break;
            case TImageEncoding::Digest: size = 32; break;
            case TImageEncoding::None: size = 0; break;
            case TImageEncoding::Text:
            case TImageEncoding::Key: size = data.indexOf('\0', pos) - pos + 1; break;
            }
        QByteArray value = data.mid(pos, size);
        if (TagEncoding(quint8(tag)) == TImageEncoding::Text || TagEncoding(quint8(tag)) == TImageEncoding::Key) {
            if (value.endsWith('\0'))
                value.chop(1);
        }
        records.append({tag, value});
        pos += size;
    }
    return records;
}

inline QString TagList(const QList<TRecord> &records)
{
    QStringList tags;
    for (const TRecord &record : records)
        tags.append(QString::number(record.first));
    return tags.join(QLatin1Char(' '));
}
