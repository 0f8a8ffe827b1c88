#pragma once
// For the targets that end by writing a document for a scanner: whatever
// the document held, the writer refuses it with a reason and no bytes, or
// gives an image that fits and that the reader takes back whole.

#include "fuzz_support.h"
#include "image_format.h"
#include "image_reader.h"
#include "image_writer.h"

inline void CheckImageRoundTrip(const TXMLConfigType &document, const TScannerValues &scanner)
{
    const TImageWriteResult written = WriteConfigImage(document, scanner);
    if (!written.Ok()) {
        FUZZ_CHECK(written.Image.isEmpty() && !written.Result.Text().isEmpty());
        return;
    }
    FUZZ_CHECK(written.Image.size() <= kImageMaxSize);
    FUZZ_CHECK(ReadConfigImage(written.Image, scanner).Status == TImageReadStatus::Ok);
}
