#pragma once

#include "core/directory/property_settings_source.h"
#include "core/saas/auth/auth_wait.h"

#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

class AccessControl;
class AppLocaleController;
class Environment;
class RecordIdGenerator;
class SignInActivity;
class TenantSession;
struct DeepLinkState;
struct DirectoryState;
struct LoopbackCallbackState;
struct MediaHashCache;
struct SaasRuntimeState;

// The one home of the process's state: the platform environment, the services that live as long
// as the process, the state of the services of static operations, and the objects the upper
// layers attach (the root application object, the QML singletons). main() installs one; each
// test installs a fresh one, so nothing carries over from one test to the next.
class AppContext {
public:
    explicit AppContext(std::unique_ptr<Environment> environment);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The installed home; the standard one is installed on first use when none is.
    static AppContext& current();
    static bool isInstalled();
    // Replaces (and destroys) the installed home and makes the new one's environment current.
    static void install(std::unique_ptr<AppContext> context);
    static void uninstall();
    // The running application's home over the standard folders.
    static std::unique_ptr<AppContext> createDefault();

    Environment& environment() { return *m_environment; }
    AppLocaleController& locale() { return *m_locale; }
    TenantSession& tenantSession() { return *m_tenantSession; }
    AccessControl& accessControl() { return *m_accessControl; }
    SignInActivity& signInActivity() { return *m_signInActivity; }

    // Configuration of the services of static operations; tests set these on their fresh home.
    AuthWait::Fn authWait;                                  // empty: real timers
    std::function<QCoro::Task<void>()> inspectionCloser;    // closes the open inspection database
    PropertySettingsSource::Factory propertySettingsSource; // empty: the blank source

    // State of the services of static operations, used by those services only.
    SaasRuntimeState& saasRuntime() { return *m_saasRuntime; }
    DeepLinkState& deepLinks() { return *m_deepLinks; }
    LoopbackCallbackState& loopbackCallback() { return *m_loopbackCallback; }
    MediaHashCache& mediaHashes() { return *m_mediaHashes; }
    DirectoryState& directory() { return *m_directory; }
    // One for the process: ids of new records stay increasing across every page and service.
    RecordIdGenerator& recordIds() { return *m_recordIds; }

    // The one object of type T that an upper layer keeps for as long as this home lives (the
    // root application object, a QML singleton), made on first use. T is a QObject made from
    // this home or from nothing; attached objects go first, in the reverse order of their making.
    template <class T> T& attached()
    {
        static_assert(std::is_base_of_v<QObject, T>);
        const std::type_index key(typeid(T));
        for (const auto& [type, object] : m_attached) {
            if (type == key)
                return *static_cast<T*>(object.get());
        }
        std::unique_ptr<QObject> made;
        if constexpr (std::is_constructible_v<T, AppContext&>)
            made.reset(new T(*this));
        else
            made.reset(new T());
        T& result = *static_cast<T*>(made.get());
        m_attached.emplace_back(key, std::move(made));
        return result;
    }

private:
    std::unique_ptr<Environment> m_environment;
    std::unique_ptr<AppLocaleController> m_locale;
    std::unique_ptr<TenantSession> m_tenantSession;
    std::unique_ptr<AccessControl> m_accessControl;
    std::unique_ptr<SignInActivity> m_signInActivity;
    std::unique_ptr<SaasRuntimeState> m_saasRuntime;
    std::unique_ptr<DeepLinkState> m_deepLinks;
    std::unique_ptr<LoopbackCallbackState> m_loopbackCallback;
    std::unique_ptr<MediaHashCache> m_mediaHashes;
    std::unique_ptr<DirectoryState> m_directory;
    std::unique_ptr<RecordIdGenerator> m_recordIds;
    std::vector<std::pair<std::type_index, std::unique_ptr<QObject>>> m_attached;
};
