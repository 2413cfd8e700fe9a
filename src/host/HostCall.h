#pragma once
// The host call: the one way every request of the game reaches the host activity.
//
//   1. the request's before steps run;
//   2. without a host (a desktop build) the call is skipped and the after steps run;
//   3. otherwise the host method is called by name with no argument or one text;
//   4. the after steps run, unless the call failed. A failed call is logged by the bridge and
//      the caller carries on with its own work.

#include <functional>
#include <optional>
#include <string>

/// Runs one request; returns false only when the host call failed.
bool HostCall(const std::string& method, const std::optional<std::string>& arg,
              const std::function<void()>& before = {}, const std::function<void()>& after = {});
