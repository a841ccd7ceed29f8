#pragma once
// Holds the service in force: the real one, unless a test installed another.

namespace platform {

template <typename Service, typename Real>
class ServiceSlot {
public:
    Service &get()
    {
        static Real real;
        return installed_ ? *installed_ : real;
    }
    // Not owned; nullptr restores the real service.
    void set(Service *service) { installed_ = service; }

private:
    Service *installed_ = nullptr;
};

} // namespace platform
