#pragma once

#include "core/app_context.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <map>

// What a store last wrote under a key, kept so that saving one record into a long list changes
// the stored text in place: the record's JSON is spliced into the text, and neither the list is
// decoded nor the other records encoded again. The image is used only while the preferences
// store still holds the very text it wrote (the same shared string); any other write of the key
// sets it aside.
//
// The text is "[" + the records' JSON joined by "," + "]", as every store encodes its list.
template <typename Record> class StoredListImage {
public:
    QList<Record> records; // in the order of the text
    QString text;

    // Builds the image of `list`, each record's JSON from `one`.
    template <typename EncodeOne> static StoredListImage of(QList<Record> list, const EncodeOne& one)
    {
        StoredListImage image;
        image.records = std::move(list);
        image.m_starts.reserve(image.records.size());
        image.m_lengths.reserve(image.records.size());
        QString& text = image.text;
        text.append(u'[');
        for (qsizetype i = 0; i < image.records.size(); ++i) {
            if (i > 0)
                text.append(u',');
            const QString json = one(image.records[i]);
            image.m_starts.append(text.size());
            image.m_lengths.append(json.size());
            text.append(json);
        }
        text.append(u']');
        return image;
    }

    qsizetype size() const { return records.size(); }

    // Replaces the record at i, whose JSON is `json`.
    void replace(qsizetype i, Record record, const QString& json)
    {
        const qsizetype delta = json.size() - m_lengths[i];
        text.replace(m_starts[i], m_lengths[i], json);
        m_lengths[i] = json.size();
        records[i] = std::move(record);
        for (qsizetype k = i + 1; k < m_starts.size(); ++k)
            m_starts[k] += delta;
    }

    void removeAt(qsizetype i)
    {
        const qsizetype n = records.size();
        qsizetype from = 0;
        qsizetype length = 0;
        if (n == 1) {
            from = 1;
            length = m_lengths[0];
        } else if (i + 1 < n) {
            from = m_starts[i];
            length = m_starts[i + 1] - m_starts[i]; // the record and the comma after it
        } else {
            from = m_starts[i - 1] + m_lengths[i - 1]; // the comma before it and the record
            length = m_starts[i] + m_lengths[i] - from;
        }
        text.remove(from, length);
        records.removeAt(i);
        m_starts.removeAt(i);
        m_lengths.removeAt(i);
        for (qsizetype k = i; k < m_starts.size(); ++k)
            m_starts[k] -= length;
    }

    // Inserts the record before position i (at the end when i is the size).
    void insert(qsizetype i, Record record, const QString& json)
    {
        const qsizetype n = records.size();
        qsizetype at = 0;
        QString piece;
        qsizetype start = 0;
        if (n == 0) {
            at = 1;
            piece = json;
            start = 1;
        } else if (i < n) {
            at = m_starts[i];
            piece = json + u',';
            start = at;
        } else {
            at = text.size() - 1;
            piece = u',' + json;
            start = at + 1;
        }
        text.insert(at, piece);
        records.insert(i, std::move(record));
        m_starts.insert(i, start);
        m_lengths.insert(i, json.size());
        for (qsizetype k = i + 1; k < m_starts.size(); ++k)
            m_starts[k] += piece.size();
    }

private:
    QList<qsizetype> m_starts;
    QList<qsizetype> m_lengths;
};

// The images of one record type, by key, for the current home (each test's home starts empty).
template <typename Record> struct StoredListImages : QObject {
    std::map<QString, StoredListImage<Record>> byKey;

    static StoredListImages& current() { return AppContext::current().attached<StoredListImages>(); }
};
