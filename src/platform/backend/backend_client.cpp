#include "platform/backend/backend_client.h"

BackendClient::BackendClient(QUrl projectUrl, QString publishableKey, QObject* parent)
    : QObject(parent), m_projectUrl(std::move(projectUrl)), m_publishableKey(std::move(publishableKey))
{
}

BackendClient::~BackendClient() = default;

QCoro::Task<void> BackendClient::start() { co_return; }
