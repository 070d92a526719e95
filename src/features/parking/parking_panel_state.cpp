/*
 * Passes a panel's requests on to the page that owns it, so the scope, the error line and the
 * snapshot shown are the page's for both panels.
 */
#include "features/parking/parking_panel_state.h"

#include "core/localization/app_strings.h"
#include "core/saas/auth/saas_auth_service.h"
#include "features/parking/parking_garage_manager_page_state.h"

ParkingPanelState::ParkingPanelState(ParkingGarageManagerPageState& page) : PageState(&page), m_page(page) {}

QJsonValue ParkingPanelState::signedInUserId()
{
    const auto session = SaasAuthService().currentSession();
    // An empty user id counts as no session, so callers get null instead of an empty string.
    if (!session || session->user.id.isEmpty())
        return QJsonValue();
    return session->user.id;
}

std::optional<GarageScope> ParkingPanelState::scope() const
{
    return m_page.scope();
}

void ParkingPanelState::clearPageError()
{
    m_page.clearError();
}

void ParkingPanelState::showGarage(GarageSnapshot read)
{
    m_page.showGarage(std::move(read));
}

QString ParkingPanelState::updateFailed() const
{
    return stringsOf().parkUpdateFailed();
}
