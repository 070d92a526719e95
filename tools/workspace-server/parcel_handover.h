#pragma once

#include "http_types.h"

#include <QString>

class Database;
struct FunctionCall;

// The signed parcel handover: the server function parcel_handover and the signing page that a
// resident opens on a phone or tablet (GET /handover/<token>, which posts back to the same
// address). The rules live in schema.sql (internal.parcel_handover and friends).
namespace parcel_handover {

// The largest signature picture accepted, in bytes of PNG.
constexpr qsizetype MaxSignatureBytes = 512 * 1024;
// The widest and tallest signature picture accepted, in pixels.
constexpr int MaxSignatureSide = 4096;

// True when the bytes are a PNG file within the caps that decodes whole.
bool isPng(const QByteArray& bytes);

HttpResponse function(FunctionCall& call, const QString& linkBase);
HttpResponse page(const HttpRequest& request, Database& db, const QString& token);

} // namespace parcel_handover
