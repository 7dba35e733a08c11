#pragma once

namespace plova {

// How finely a chart's points were read: from summary rows per day, hour or
// minute, or every row.
enum class ChartDetail { Days, Hours, Minutes, Rows };

} // namespace plova
