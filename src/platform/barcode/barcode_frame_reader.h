#pragma once

#include "platform/camera/camera_frame.h"

#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// The part of a frame searched for a barcode: a square at left, top.
struct BarcodeCrop {
    int left = 0;
    int top = 0;
    int side = 0;
    bool operator==(const BarcodeCrop&) const = default;
};

// The centred square searched in a frame: 82 % of the shorter side (halves rounded up), left and
// top halved with the remainder dropped and kept inside the frame. Empty for an empty frame.
BarcodeCrop centredBarcodeCrop(QSize frame);

// What one read found. The text is the code's content as written, untrimmed; empty when the
// code had none. A 12-digit UPC-A is given in its EAN-13 form, with the leading 0.
struct BarcodeRead {
    bool valid = false;
    QString text;
};

// Reads at most one barcode of any format the reader knows in the crop of one frame, with the
// costly searches (harder, rotated, downscaled) off. The frame reaches the reader as a view of its
// real buffer: the luminance plane for the 4:2:0 layouts, the 32-bit layout as it is; a JPEG frame
// is decoded first and any other layout converted through the frame's picture. Throws AppError
// when the frame cannot be read: no pixels, or fewer bytes than its size and format call for.
BarcodeRead readBarcode(const CameraFrame& frame, const BarcodeCrop& crop);

// The barcode reader's one worker thread. start() and stop() may be called any number of times
// in any order; decode() runs one read on the worker and finishes on the caller's thread. A
// read still running when the worker stops (or the decoder goes) finishes on its own, and its
// result is dropped unless a decode() still waits for it.
class BarcodeDecoder {
public:
    using Reader = std::function<BarcodeRead(const CameraFrame&, const BarcodeCrop&)>;

    BarcodeDecoder();
    ~BarcodeDecoder();
    BarcodeDecoder(const BarcodeDecoder&) = delete;
    BarcodeDecoder& operator=(const BarcodeDecoder&) = delete;

    // The read the worker runs; readBarcode() unless a test puts another in.
    void setReader(Reader reader) { m_reader = std::move(reader); }

    QCoro::Task<void> start();
    void stop();
    bool isRunning() const;
    // Workers made so far (each start() after a stop() makes a new one).
    int startedWorkers() const { return m_started; }

    // Throws AppError when the worker is not running or the read fails.
    QCoro::Task<BarcodeRead> decode(CameraFrame frame, BarcodeCrop crop);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
    Reader m_reader;
    int m_started = 0;
};
