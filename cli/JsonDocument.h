#pragma once
// The document as JSON and back. Texts are Windows-1252 in the document and
// UTF-8 in JSON, converted bijectively.
#include "Archive.h"
#include "QorDoc.h"

#include <nlohmann/json.hpp>

// Writes the document as JSON indented by two blanks, one person at a time,
// so no tree of the whole document is built.
void WriteDocumentJson(const CQorDoc& doc, COutputSink& out);
// Fills an empty document; throws CUsageError naming the person and field of
// a text that is missing, of the wrong type or not representable.
void JsonToDocument(const nlohmann::json& json, CQorDoc& doc);
