#include "models/halvern/halvern_tables.h"

#include <mutex>

namespace HalvernTables {

const SwingPair kLinearSwing[4] = {
    {4.30978, 0.52058},
    {3.53136, 0.684309},
    {3.25214, 0.786989},
    {3.12612, 0.852814},
};

const SwingPair kLimitingSwing[4] = {
    {171.63, 0.312551},
    {167.899, 0.382702},
    {162.093, 0.475621},
    {157.326, 0.543517},
};

namespace {

// Row p: PRE part p mod 4, DE part p div 4.  c0 follows the PRE part, c2 the
// DE part; c1 is 1 less c0 of PRE part 0 (when the PRE part is 0) and less c2
// of DE part 0 (when the DE part is 0), so stage 0 sums to exactly 1.
constexpr StageTaps kTapRows[kStageCount] = {
    {{-0.278032800319572, 1.449042520424153, -0.171009720104581}},
    {{-0.37013815473799627, 1.171009720104581, -0.171009720104581}},
    {{-0.4622435091564206, 1.171009720104581, -0.171009720104581}},
    {{-0.5543488635748449, 1.171009720104581, -0.171009720104581}},
    {{-0.278032800319572, 1.278032800319572, -0.31094093388434296}},
    {{-0.37013815473799627, 1.0, -0.31094093388434296}},
    {{-0.4622435091564206, 1.0, -0.31094093388434296}},
    {{-0.5543488635748449, 1.0, -0.31094093388434296}},
    {{-0.278032800319572, 1.278032800319572, -0.450872147664105}},
    {{-0.37013815473799627, 1.0, -0.450872147664105}},
    {{-0.4622435091564206, 1.0, -0.450872147664105}},
    {{-0.5543488635748449, 1.0, -0.450872147664105}},
    {{-0.278032800319572, 1.278032800319572, -0.590803361443867}},
    {{-0.37013815473799627, 1.0, -0.590803361443867}},
    {{-0.4622435091564206, 1.0, -0.590803361443867}},
    {{-0.5543488635748449, 1.0, -0.590803361443867}},
};

StageTaps gTapTable[kStageCount];
std::once_flag gTapTableFilled;

}  // namespace

const StageTaps* ProcessTapTable() {
    std::call_once(gTapTableFilled, [] {
        for (int p = 0; p < kStageCount; ++p) gTapTable[p] = kTapRows[p];
    });
    return gTapTable;
}

}  // namespace HalvernTables
