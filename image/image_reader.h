#pragma once
// Scanner configuration image (image_format.h) -> configuration document.
//
// The result starts as NewDefaultConfigDocument() and every record read
// changes one element, the last record of a tag winning. The reader shows
// nothing: its status says what happened and its TResult carries what the
// caller shows and then logs:
//   - BadMd5: the trailer does not match the data part, or the image is
//     shorter than a trailer (33 bytes) or longer than 1057 bytes. Error
//     20213, logged with the same text; the default document, no record
//     read.
//   - UnsupportedVersion: a version record other than "1"/"2" (format 1)
//     or "2" (format 2). Error 20212, logged with the same text and then
//     "Taille de la config reçue : N octets"; the document as read so far.
//   - Undecidable: a tag 8 record while scanner.AppVersion lacks a usable
//     major (or, for major 5, minor) number. A French message without a
//     code, not logged, and no document.
// In every case but Undecidable there is a document (mostly defaults after
// an error); whether to use it is the caller's choice.
// Nothing is ever read outside the image: a record that runs past the data
// part reads on into the trailer, and one that runs past the end stops there.

#include "config_document.h"
#include "result.h"
#include "scanner_values.h"

#include <QByteArray>

#include <optional>

enum class TImageReadStatus { Ok, BadMd5, UnsupportedVersion, Undecidable };

struct TImageReadResult
{
    TImageReadStatus Status = TImageReadStatus::Ok;
    std::optional<TXMLConfigType> Root; // absent only when Undecidable
    TResult Result;                     // success exactly when Status is Ok
};

TImageReadResult ReadConfigImage(const QByteArray &image, const TScannerValues &scanner);
