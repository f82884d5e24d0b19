#pragma once
// A program-wide service behind an interface: one instance at a time, the
// real one until the program or a test replaces it. Tests replace it for a
// scope with a CScopedService, so the real one returns whatever happens.
#include <memory>
#include <utility>

template <typename Interface> class CService {
public:
    static Interface& Instance() { return *Current(); }
    // Replaces the service; returns the one it replaces.
    static std::unique_ptr<Interface> Install(std::unique_ptr<Interface> service) {
        std::swap(Current(), service);
        return service;
    }

private:
    // The real service; each service's source file defines it.
    static std::unique_ptr<Interface> MakeDefault();
    static std::unique_ptr<Interface>& Current() {
        static std::unique_ptr<Interface> service = MakeDefault();
        return service;
    }
};

// Installs a Replacement of the service for its lifetime and then puts back
// the one it replaced.
template <typename Interface, typename Replacement> class CScopedService {
public:
    template <typename... Args>
    explicit CScopedService(Args&&... args)
        : m_service(new Replacement(std::forward<Args>(args)...)),
          m_previous(Interface::Install(std::unique_ptr<Interface>(m_service))) {}
    ~CScopedService() { Interface::Install(std::move(m_previous)); }
    CScopedService(const CScopedService&) = delete;
    CScopedService& operator=(const CScopedService&) = delete;

    Replacement& operator*() const { return *m_service; }
    Replacement* operator->() const { return m_service; }
    Replacement* get() const { return m_service; }

private:
    Replacement* m_service;
    std::unique_ptr<Interface> m_previous;
};
