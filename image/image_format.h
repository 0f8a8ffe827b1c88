#pragma once
// Layout of the scanner configuration image ("TempCfg" on the scanner):
//
//   data part   3..1024 bytes   records, the version record first
//   trailer     33 bytes        Md5Hex of the data part (32 lower-case
//                               characters, one byte each), then 0x00
//
// Record, format 1:  tag (1 byte), value
// Record, format 2:  tag (1 byte), length (2 bytes, little-endian), value
// The version record (tag 0, text "1" or "2") has no length in either
// format. Values:
//   byte    low 8 bits of the integer
//   word    low 16 bits, little-endian
//   text    one byte per UTF-16 unit (its low 8 bits), then 0x00;
//           format 2 length = characters + 1
//   digest  exactly 32 bytes, no terminator
//   key     key bytes (ASCII form: one per character; hexadecimal form: two
//           hex characters per byte, high nibble first), then 0x00
// Tags 1 and 62..255 carry nothing in format 1 and are passed over by their
// length in format 2.

#include "field_table.h"

#include <QtGlobal>

constexpr qsizetype kImageDataMax = 1024;
constexpr qsizetype kImageTrailerSize = 33;
constexpr qsizetype kImageMaxSize = kImageDataMax + kImageTrailerSize;

// The tags of the fields, their encodings and the versions that take them
// are the field table's (field_table.h); these are the records no field has.
namespace ImageTag {
constexpr quint8 Version = 0;
constexpr quint8 Reserved48 = 48; // 32 bytes never written, passed over by readers
constexpr quint8 Server_Port = ORVANDEL_FIELD("Server_Port")::Def.Tag;
} // namespace ImageTag

// The value encoding of a tag; None for tags 1 and 62..255.
constexpr TImageEncoding TagEncoding(quint8 tag)
{
    if (tag == ImageTag::Version)
        return TImageEncoding::Text;
    if (tag == ImageTag::Reserved48)
        return TImageEncoding::Digest;
    const TFieldDef *field = FieldOfTag(tag);
    return field ? field->Encoding : TImageEncoding::None;
}
