/*
 * Runs a handler inside a catch-all, so whatever it throws ends in TApplication::ShowException.
 */
#include "platform/HandlerBoundary.h"

#include <exception>

#include "platform/Application.h"

namespace platform {

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        TApplication::ShowException(std::current_exception());
    }
}

}  // namespace platform
