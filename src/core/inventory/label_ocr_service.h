#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// Reads the text of an equipment label photo with Tesseract OCR, installed separately on the
// computer and run as a program of its own (English, the image as one block of text, the text on
// standard output). Holds no state between calls.
class LabelOcrService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{30000};

    // Where the program is looked for: the install folders, then the search path.
    struct Options {
        QStringList installRoots{QStringLiteral("C:\\Program Files"),
                                 QStringLiteral("C:\\Program Files (x86)")};
        std::optional<QStringList> searchPath; // none: PATH
        std::chrono::milliseconds timeout = DefaultTimeout;
    };

    LabelOcrService() = default;
    explicit LabelOcrService(Options options) : m_options(std::move(options)) {}

    // The current home's service.
    static LabelOcrService& instance();
    void setOptions(Options options) { m_options = std::move(options); }

    // The recognised text, trimmed ("" when the program read nothing). Throws AppError
    // (generic) with the sentence the caller shows: the program is not installed, it failed
    // (with its error output), read nothing it could report, could not be started, or did not
    // finish in time (it is then stopped).
    QCoro::Task<QString> recognizeText(QString imagePath);
    // The program: "Tesseract-OCR\tesseract.exe" under the first install root that has it, else
    // "tesseract" on the search path; none when neither is there.
    std::optional<QString> findTesseract() const;

private:
    Options m_options;
};
