#pragma once

#include "core/cloud_card_state.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The sidebar's vendor contacts: up to 50 vendors of the organization whose names sort last,
// from Z, each with one contact number; managers add, edit and remove them. A failed read shows
// its sentence only while no vendor is listed; a failed add, edit or removal shows its sentence
// also beside listed vendors. A write the server refuses reads as a failure.
class VendorContactsState : public CloudCardState {
    Q_OBJECT
    QML_ELEMENT
    // The sentence the body shows, empty for none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static inline const QString ChannelPrefix = QStringLiteral("org-vendors-");
    static constexpr int NameLimit = 100;
    static constexpr int PhoneLimit = 40;

    explicit VendorContactsState(QObject* parent = nullptr);

    QString message() const;

    // The sentence refusing a field's text, empty when it passes.
    Q_INVOKABLE QString nameError(const QString& text) const;
    Q_INVOKABLE QString phoneError(const QString& text) const;
    // A confirmed dialog: a new vendor when row is empty, else that vendor's new values. Returns
    // the sentence refusing it when nothing here could keep a vendor (no cloud), and then writes
    // nothing; else empty, the write under way.
    Q_INVOKABLE QString edit(const QVariantMap& row, const QString& name, const QString& phone);
    // A confirmed removal.
    Q_INVOKABLE void remove(const QVariantMap& row);
    // "Remove <name> from this company directory?"
    Q_INVOKABLE QString removeQuestion(const QVariantMap& row) const;

    QCoro::Task<void> save(std::optional<QJsonObject> existing, QString name, QString phone);
    QCoro::Task<void> removeRow(QJsonObject row);

signals:
    void messageChanged();

protected:
    QCoro::Task<CardRead> read(QPointer<CloudCardState> self) override;
    QVariantMap present(const QJsonObject& row) const override;
    void loadFailed() override;

private:
    QCoro::Task<void> write(std::function<QCoro::Task<void>()> step, QString failure);

    bool m_writeFailed = false;
};
