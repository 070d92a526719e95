/*
 * Serves the signing of a parcel handover to two kinds of caller. Signed-in users call function(),
 * which sends a submit to the shared submit() and other actions to one SQL function; the holder of
 * a link goes through page(), where GET draws the HTML page and POST sends its signature to the
 * same submit(). Shapes (UUID, PNG and, for the page, the token) are checked here first, while
 * decisions about a handover come back from SQL as jsonb or as an error that failure() turns into
 * an answer. Nothing is kept between calls, and each statement runs in a transaction of its own.
 */
#include "parcel_handover.h"

#include "database.h"
#include "functions_service.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace parcel_handover {

namespace {

HttpResponse refusal(const QString& message)
{
    // Refusals are answers, not transport failures: the client shows the sentence.
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("error"), message}});
}

// A refusal raised by the rules (P0001) or a missing right is the caller's sentence; anything
// else is the server's failure.
HttpResponse failure(const PgError& error)
{
    if (error.code == QLatin1String("P0001") || error.code == QLatin1String("42501"))
        return refusal(error.message);
    // Tested in this order: an unavailable database gives 503, an SQLSTATE of class 22 (bad data,
    // such as 22P02 for text that is no uuid) gives 400, and the rest give 500.
    const int status = error.isUnavailable() ? 503 : error.code.startsWith(QLatin1String("22")) ? 400 : 500;
    return HttpResponse::json(status, QJsonObject{{QStringLiteral("error"), error.message}});
}

// Runs one statement that returns jsonb as text, committing when it succeeded.
HttpResponse run(Database& db, const QString& sql, const QVariantList& params)
{
    // Runs under the owner role with empty claims: the statement learns who is calling from its
    // parameters alone, so a new statement must pass the caller along itself.
    Transaction tx(db, DbRole::Owner, QJsonObject{});
    const SqlResult r = tx.exec(sql, params);
    // One variable carries both kinds of failure, the statement's own error or the one commit()
    // writes into it, so that a failed commit is not reported as a success.
    PgError error = r.error;
    if (r.ok)
        tx.commit(&error);
    if (error.isSet())
        return failure(error);
    // Text that does not parse as a JSON object gives an empty object, and the reply is then {}
    // with status 200.
    return HttpResponse::json(200, QJsonDocument::fromJson(r.text().toUtf8()).object());
}

// The signature of a submit: Base64 text of a PNG within the cap, else a sentence.
std::optional<QString> signatureProblem(const QJsonValue& value)
{
    if (!value.isString())
        return QStringLiteral("The signature must be a PNG picture.");
    const QByteArray text = value.toString().toLatin1();
    // Base64 turns each 3 bytes into 4 characters. For the cap of 524288 bytes that is (174762 +
    // 1) * 4 = 699052 characters, padding included, so oversized text is turned away before it is
    // decoded; isPng() then applies the exact cap to the bytes.
    if (text.size() > (MaxSignatureBytes / 3 + 1) * 4)
        return QStringLiteral("The signature picture is too large.");
    // Decoding has to be strict: by default Qt skips characters outside the Base64 alphabet, and
    // damaged text could then still yield a picture.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !isPng(*decoded))
        return QStringLiteral("The signature must be a PNG picture.");
    return std::nullopt;
}

// Shared by both paths. The link path leaves `caller` and `org` at SQL NULL and is identified by
// its token alone; the signed-in path fills them in.
HttpResponse submit(Database& db, const QJsonObject& body, const QString& token, const QString& method,
                    const QVariant& caller = sqlNull(), const QVariant& org = sqlNull())
{
    if (const auto problem = signatureProblem(body.value(QStringLiteral("signature_png"))))
        return refusal(*problem);
    const QJsonValue name = body.value(QStringLiteral("recipient_name"));
    const QJsonValue ack = body.value(QStringLiteral("acknowledged"));
    // The signature goes on as the Base64 text that was checked, not as decoded bytes. A name that
    // is not a string becomes NULL, and an acknowledgement that is not a JSON boolean counts as
    // false, so the string "true" acknowledges nothing.
    return run(db,
               QStringLiteral(
                   "SELECT internal.parcel_handover_submit(?, ?, ?, ?::boolean, ?, ?::uuid, ?::uuid)::text"),
               {token, name.isString() ? QVariant(name.toString()) : sqlNull(),
                body.value(QStringLiteral("signature_png")).toString(),
                ack.isBool() ? QVariant(ack.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                             : QVariant(QStringLiteral("false")),
                method, caller, org});
}

// A test of shape, made before the database is asked: 64 hex digits in lower case, so a token with
// capitals does not match. Whether such a link exists is for SQL to say.
bool isToken(const QString& token)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{64}$"));
    return shape.match(token).hasMatch();
}

// Declared ahead because page() needs it, while its long body stands at the end in the reopened
// unnamed namespace.
QString pageHtml(const QJsonObject& info, const QString& refusalText);

HttpResponse html(int status, const QString& text)
{
    // The token is part of the page's address, so no-referrer keeps it out of requests to other
    // places, and no-store keeps a page with the resident's name out of caches. The policy allows
    // what the page uses: its inline script and style, and a fetch to its own server. A script or
    // font loaded from elsewhere would be blocked until it is listed here.
    return HttpResponse::raw(status, text.toUtf8(), "text/html; charset=utf-8")
        .withHeader("Cache-Control", "no-store")
        .withHeader("Referrer-Policy", "no-referrer")
        .withHeader("X-Content-Type-Options", "nosniff")
        .withHeader("Content-Security-Policy",
                    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                    "connect-src 'self'; img-src data:; form-action 'none'; frame-ancestors 'none'");
}

} // namespace

bool isPng(const QByteArray& bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // The signature (8 bytes) and a whole IHDR chunk (4 length, 4 type, 13 data, 4 checksum) make
    // 33 bytes, and a picture needs more than that. Bytes 8 to 15 must announce IHDR with length
    // 13 (0x0d), because PNG requires it as the first chunk. The explicit length 8 is needed since
    // the literal begins with zero bytes.
    if (bytes.size() > MaxSignatureBytes || bytes.size() <= 33 || !bytes.startsWith(signature) ||
        bytes.mid(8, 8) != QByteArray("\0\0\0\x0dIHDR", 8))
        return false;
    // Decoded whole, so that a file with a PNG header and anything behind it is refused; the
    // size its header claims is checked first, as a small file can claim a huge picture.
    QBuffer buffer;
    buffer.setData(bytes);
    // The buffer is still closed at this point; QImageReader opens it for reading.
    QImageReader reader(&buffer, "png");
    // The limit counts megabytes of decoded pixels: 4096 x 4096 pixels at 4 bytes each are 64 MiB,
    // so a picture with the largest permitted sides still fits at that depth.
    reader.setAllocationLimit(64);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxSignatureSide || size.height() > MaxSignatureSide)
        return false;
    return !reader.read().isNull();
}

// Entry point for signed-in callers. The body names an `action` and an `organization_id`; `submit`
// is handled apart because it carries a picture, and whatever else is named goes to SQL
// unexamined, which must refuse unknown actions.
HttpResponse function(FunctionCall& call, const QString& linkBase)
{
    if (call.caller.userId.isEmpty())
        return HttpResponse::json(401,
                                  QJsonObject{{QStringLiteral("error"), QStringLiteral("Sign in first.")}});
    const QJsonObject body = call.body.toObject();
    const QString action = body.value(QStringLiteral("action")).toString();
    const QJsonValue org = body.value(QStringLiteral("organization_id"));
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    // Checked here because the value is cast with ?::uuid below: malformed text would fail there
    // with a class 22 error and answer 400, instead of a sentence the client can show.
    if (!org.isString() || !uuid.match(org.toString()).hasMatch())
        return refusal(QStringLiteral("Choose your company before handing over parcels."));
    if (action == QLatin1String("submit")) {
        // The token is the session's key; a signed-in caller must also be staff of its organization.
        const QString method = body.value(QStringLiteral("input_method")).toString();
        // These are the two methods a signed-in caller may name; "tablet" is set by page() for
        // signatures that come through a link.
        if (method != QLatin1String("touch") && method != QLatin1String("topaz"))
            return refusal(QStringLiteral("Unknown input method."));
        return submit(call.db, body, body.value(QStringLiteral("token")).toString(), method,
                      call.caller.userId, org.toString());
    }
    // The two routing keys travel as parameters of their own and leave the payload, so that SQL
    // has one source for each.
    QJsonObject payload = body;
    payload.remove(QStringLiteral("action"));
    payload.remove(QStringLiteral("organization_id"));
    return run(call.db,
               QStringLiteral("SELECT internal.parcel_handover(?::uuid, ?::uuid, ?, ?::jsonb, ?)::text"),
               {call.caller.userId, org.toString(), action,
                QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), linkBase});
}

// Entry point for the holder of a link, who needs no sign-in. POST answers in JSON because the
// page's script reads it, while GET answers in HTML even when it refuses, because a person sees it
// directly.
HttpResponse page(const HttpRequest& request, Database& db, const QString& token)
{
    if (request.method == "POST") {
        if (!isToken(token))
            return refusal(QStringLiteral("This signing link is not valid."));
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        if (!doc.isObject())
            return refusal(QStringLiteral("The signature could not be read."));
        HttpResponse r = submit(db, doc.object(), token, QStringLiteral("tablet"));
        // A refusal has status 200 too, but it holds `error` and no `stored`. Comparing with
        // false, rather than using toBool(), lets such a reply through unchanged instead of taking
        // it for a second signature.
        if (r.status == 200) {
            // A link that was already signed does not take a second signature.
            const QJsonObject reply = QJsonDocument::fromJson(r.body).object();
            if (reply.value(QStringLiteral("stored")) == QJsonValue(false))
                return refusal(QStringLiteral("This handover was already signed."));
        }
        return r.withHeader("Cache-Control", "no-store");
    }
    if (request.method != "GET")
        return HttpResponse::json(
            405, QJsonObject{{QStringLiteral("error"), QStringLiteral("Method not allowed")}});
    if (!isToken(token))
        return html(404, pageHtml({}, QStringLiteral("This signing link is not valid.")));
    Transaction tx(db, DbRole::Owner, QJsonObject{});
    const SqlResult r = tx.exec(QStringLiteral("SELECT internal.parcel_handover_page(?)::text"), {token});
    if (!r.ok)
        return html(r.error.isUnavailable() ? 503 : 500,
                    pageHtml({}, QStringLiteral("The signing page is not available right now. Try again.")));
    // Committed although this is a GET, so that a change the SQL function makes while it looks up
    // the link would be kept.
    tx.commit();
    const QJsonObject info = QJsonDocument::fromJson(r.text().toUtf8()).object();
    const QString state = info.value(QStringLiteral("state")).toString();
    // Must come before the tests on the state: an empty object has an empty state and would
    // otherwise end in the 410 for finished handovers.
    if (info.isEmpty())
        return html(404, pageHtml({}, QStringLiteral("This signing link is not valid.")));
    // A link that can no longer sign shows its one sentence and nothing of the parcel or its
    // resident.
    if (state == QLatin1String("Expired"))
        return html(410, pageHtml({}, QStringLiteral("This signing link has expired.")));
    if (state == QLatin1String("Signed"))
        return html(410, pageHtml({}, QStringLiteral("This handover was already signed.")));
    if (state == QLatin1String("HandedOver"))
        return html(410, pageHtml({}, QStringLiteral("This parcel was already handed over.")));
    // States not named above close the page as well, so a state added in SQL shows no form until
    // it is handled here.
    if (state != QLatin1String("Open"))
        return html(410, pageHtml({}, QStringLiteral("This handover is already finished.")));
    return html(200, pageHtml(info, {}));
}

namespace {

// Builds one of two pages from the same frame: with a refusal text, just that sentence; without
// one, the form and its script. Callers pass an empty `info` along with a refusal, which leaves
// the parcel line out.
QString pageHtml(const QJsonObject& info, const QString& refusalText)
{
    // Values are escaped as they are read, since they are put into the HTML as they stand; a new
    // field should come through here too. An absent key gives an empty string.
    auto field = [&](const char* key) { return info.value(QLatin1String(key)).toString().toHtmlEscaped(); };
    QString parcel;
    if (!info.isEmpty())
        parcel = QStringLiteral("<p class=\"parcel\" id=\"parcel\">%1 · %2<br>Apartment %3 · %4</p>")
                     .arg(field("carrier"), field("tracking_number"), field("apartment"), field("resident"));
    QString text = QStringLiteral(R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Sign for your parcel</title>
<style>
body{font-family:system-ui,sans-serif;margin:0;padding:16px;background:#f4f6f9;color:#152b48}
h1{font-size:20px;margin:0 0 8px}.parcel{font-weight:600;margin:0 0 12px}
#pad{display:block;width:100%;aspect-ratio:3/1;background:#fff;border:1px solid #8a9bb0;border-radius:6px;touch-action:none}
input[type=text]{width:100%;box-sizing:border-box;font-size:16px;padding:10px;margin:4px 0 12px}
label{display:block;margin:12px 0}button{font-size:16px;padding:10px 16px;margin:4px 8px 4px 0}
#submit{background:#1f5fa8;color:#fff;border:0;border-radius:6px}
#message{margin-top:12px;font-weight:600}.refused{color:#b3261e}.done{color:#1b7f3b}
</style></head><body>
<h1>Sign for your parcel</h1>
%PARCEL%
%BODY%
</body></html>
)");
    QString body;
    if (!refusalText.isEmpty()) {
        body = QStringLiteral("<p id=\"message\" class=\"refused\">%1</p>").arg(refusalText.toHtmlEscaped());
    } else {
        // The script keeps strokes as fractions of the pad, so they do not depend on its size on
        // screen: a touch halfway across and a quarter down is (0.5, 0.25) and is drawn at (600,
        // 100) on the 1200 x 400 canvas. paint() redraws everything on white, so the PNG has a
        // solid background. One pointer draws at a time, and submitting needs a stroke of three
        // points or more, which a mere tap does not give. After an error the button is enabled
        // again; after success the form is removed.
        body = QStringLiteral(R"(<form id="form" onsubmit="return false">
<label for="name">Recipient full name</label>
<input type="text" id="name" maxlength="120" autocomplete="name">
<canvas id="pad" width="1200" height="400"></canvas>
<button type="button" id="clear">Clear signature</button>
<label><input type="checkbox" id="ack"> %CONSENT%</label>
<button type="button" id="submit">Submit signature</button>
</form>
<p id="message"></p>
<script>
(function () {
  const pad = document.getElementById('pad');
  const ctx = pad.getContext('2d');
  const message = document.getElementById('message');
  let strokes = [];
  let active = null;
  function paint() {
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, pad.width, pad.height);
    ctx.strokeStyle = '#152b48';
    ctx.lineWidth = pad.width / 300;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    for (const s of strokes) {
      if (s.length < 1) continue;
      ctx.beginPath();
      ctx.moveTo(s[0][0] * pad.width, s[0][1] * pad.height);
      for (const p of s.slice(1)) ctx.lineTo(p[0] * pad.width, p[1] * pad.height);
      ctx.stroke();
    }
  }
  function at(e) {
    const r = pad.getBoundingClientRect();
    const clamp = (v) => Math.min(1, Math.max(0, v));
    return [clamp((e.clientX - r.left) / r.width), clamp((e.clientY - r.top) / r.height)];
  }
  pad.addEventListener('pointerdown', (e) => {
    if (active !== null) return;
    active = e.pointerId;
    pad.setPointerCapture(e.pointerId);
    strokes.push([at(e)]);
    paint();
    e.preventDefault();
  });
  pad.addEventListener('pointermove', (e) => {
    if (e.pointerId !== active) return;
    strokes[strokes.length - 1].push(at(e));
    paint();
  });
  const end = (e) => { if (e.pointerId === active) active = null; };
  pad.addEventListener('pointerup', end);
  pad.addEventListener('pointercancel', end);
  document.getElementById('clear').addEventListener('click', () => { strokes = []; paint(); });
  function show(text, kind) { message.textContent = text; message.className = kind; }
  document.getElementById('submit').addEventListener('click', async () => {
    const name = document.getElementById('name').value.trim();
    if (name.length < 2 || !document.getElementById('ack').checked) {
      show('Enter your full name and acknowledge receipt.', 'refused');
      return;
    }
    if (!strokes.some((s) => s.length >= 3)) {
      show('Please draw your signature first.', 'refused');
      return;
    }
    const png = pad.toDataURL('image/png').split(',')[1];
    document.getElementById('submit').disabled = true;
    try {
      const reply = await fetch(location.pathname, {
        method: 'POST', headers: {'Content-Type': 'application/json'},
        body: JSON.stringify({recipient_name: name, signature_png: png, acknowledged: true})
      });
      const data = await reply.json();
      if (data.error) {
        show(data.error, 'refused');
        document.getElementById('submit').disabled = false;
      } else {
        document.getElementById('form').remove();
        show('Thank you. Your signature was sent to the front desk.', 'done');
      }
    } catch (err) {
      show('The signature could not be sent. Check the connection and try again.', 'refused');
      document.getElementById('submit').disabled = false;
    }
  });
  paint();
})();
</script>)");
        // A named marker rather than arg(), so percent signs in the script and style need no care.
        body.replace(QStringLiteral("%CONSENT%"), field("consent_text"));
    }
    text.replace(QStringLiteral("%PARCEL%"), parcel);
    text.replace(QStringLiteral("%BODY%"), body);
    return text;
}

} // namespace

} // namespace parcel_handover
