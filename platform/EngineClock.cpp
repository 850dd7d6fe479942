/*
 * Supplies the process-wide time base by turning the steady clock's reading into seconds as a
 * double, through one stateless object built on first use.
 */
#include "platform/EngineClock.h"

#include <chrono>

namespace qs::platform
{

namespace
{

class SteadyEngineClock final : public EngineClock
{
public:
    double nowSeconds() const noexcept override
    {
        using namespace std::chrono;
        return duration<double> (steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

const EngineClock& systemEngineClock() noexcept
{
    static const SteadyEngineClock clock;
    return clock;
}

} // namespace qs::platform
