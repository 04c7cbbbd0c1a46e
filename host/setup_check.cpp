/*
 * Gathers every set-up warning into one SetupCheck in a fixed order: unread parameters, then
 * setting checks, then rate checks. The unread list is found once in the AMI_Init message and
 * passed to all three checks.
 */
#include "host/setup_check.h"

#include "host/model_settings.h"
#include "host/rate_check.h"
#include "host/setting_checks.h"
#include "host/unread_parameters.h"

namespace quillon_host {

SetupCheck CheckSetup(const std::string& parameters, const std::string& init_message,
                      double sample_interval_s, double bit_time_s) {
    SetupCheck check;
    const std::vector<UnreadParameter> unread = FindUnreadParameters(init_message);
    check.lines = UnreadGivenParameters(parameters, unread);
    const std::vector<std::string> settings = CheckSettings(ReadModelSettings(parameters, unread));
    check.lines.insert(check.lines.end(), settings.begin(), settings.end());
    const std::vector<std::string> rate =
        CheckModelRate(parameters, unread, sample_interval_s, bit_time_s);
    check.lines.insert(check.lines.end(), rate.begin(), rate.end());
    // Only the rate check's lines set this flag; warnings from the other checks never do.
    check.rate_mismatch = !rate.empty();
    return check;
}

}  // namespace quillon_host
