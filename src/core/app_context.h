#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

class AccessControl;
class AppLocaleController;
class Environment;
class SignInActivity;
class TenantSession;

// The one home of the process's state: the platform environment, the objects that live as long
// as the process, the state of the services of static operations, and the objects the upper
// layers attach (the root application object, the QML singletons). main() installs one; each
// test installs a fresh one, so nothing carries over from one test to the next.
//
// The home knows no service: each service keeps its own state here (state<T>()), and the
// composition root (app/composition/app_home.cpp) makes the long-lived services, wires them to
// each other and hands them in (compose()). Nothing in core includes the root, so the home
// closes no cycle.
class AppContext {
public:
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The installed home; the standard one is installed on first use when none is.
    static AppContext& current();
    static bool isInstalled();
    // Replaces (and destroys) the installed home and makes the new one's environment current.
    static void install(std::unique_ptr<AppContext> context);
    static void uninstall();
    // A home over `environment` with the long-lived services made and wired; made by the
    // composition root.
    static std::unique_ptr<AppContext> compose(std::unique_ptr<Environment> environment);
    // The running application's home over the standard folders.
    static std::unique_ptr<AppContext> createDefault();

    Environment& environment() { return *m_environment; }
    // The long-lived services the root made (app/composition/app_home.cpp). Services below the root are
    // handed what they need instead of asking here.
    AppLocaleController& locale();
    TenantSession& tenantSession();
    AccessControl& accessControl();
    SignInActivity& signInActivity();

    // Closes the open inspection database at sign-out; the root sets it, tests replace it.
    std::function<QCoro::Task<void>()> inspectionCloser;

    // The state of type T that a service of static operations keeps for this home, made (empty)
    // on first use. States go after the attached objects, in the reverse order of their making.
    template <class T> T& state()
    {
        if (T* found = find<T>(m_states))
            return *found;
        return adopt(std::make_unique<T>());
    }
    // Hands this home an object the root made; it goes as a state does.
    template <class T> T& adopt(std::unique_ptr<T> object)
    {
        T& result = *object;
        m_states.emplace_back(typeid(T), Owned(object.release(), [](void* p) { delete static_cast<T*>(p); }));
        return result;
    }

    // The one object of type T that an upper layer keeps for as long as this home lives (the
    // root application object, a QML singleton), made on first use. T is a QObject made from
    // this home or from nothing; attached objects go first, in the reverse order of their making.
    template <class T> T& attached()
    {
        static_assert(std::is_base_of_v<QObject, T>);
        if (T* found = find<T>(m_attached))
            return *found;
        T* made = nullptr;
        if constexpr (std::is_constructible_v<T, AppContext&>)
            made = new T(*this);
        else
            made = new T();
        m_attached.emplace_back(typeid(T), Owned(made, [](void* p) { delete static_cast<T*>(p); }));
        return *made;
    }

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    using Slots = std::vector<std::pair<std::type_index, Owned>>;

    explicit AppContext(std::unique_ptr<Environment> environment);

    template <class T> static T* find(const Slots& held)
    {
        const std::type_index key(typeid(T));
        for (const auto& [type, object] : held) {
            if (type == key)
                return static_cast<T*>(object.get());
        }
        return nullptr;
    }
    // Destroys the slots last made first; what one destroys may still reach the others.
    static void release(Slots& held);

    std::unique_ptr<Environment> m_environment;
    Slots m_states;
    Slots m_attached;
};
