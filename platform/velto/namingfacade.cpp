#include "platform/velto/namingfacade.h"

namespace veltoimpl {

// Alternatives for one name stand in order of preference. A camera without ExposureMode exposes
// for a set time, and one without GainSelector has one gain for all taps: the constant
// enumerations say just that.
const char* LegacyFeatureNames() {
    return R"(<RegisterDescription>
  <Float Name="AcquisitionFrameRateAbs"><pValue>AcquisitionFrameRate</pValue></Float>
  <Float Name="AcquisitionFrameRate"><pValue>AcquisitionFrameRateAbs</pValue></Float>
  <SwissKnife Name="ResultingFrameRateAbs"><pVariable Name="R">ResultingFrameRate</pVariable><Formula>R</Formula></SwissKnife>
  <Float Name="ExposureTimeAbs"><pValue>ExposureTime</pValue></Float>
  <Float Name="ExposureTime"><pValue>ExposureTimeAbs</pValue></Float>
  <IntConverter Name="ExposureTimeRaw"><FormulaTo>FROM</FormulaTo><FormulaFrom>TO</FormulaFrom><pValue>ExposureTimeAbs</pValue></IntConverter>
  <Integer Name="GainRaw"><pValue>Gain</pValue></Integer>
  <Enumeration Name="ExposureMode"><EnumEntry Name="Timed"><Value>1</Value></EnumEntry><Value>1</Value></Enumeration>
  <Enumeration Name="GainSelector"><EnumEntry Name="All"><Value>0</Value></EnumEntry><Value>0</Value></Enumeration>
</RegisterDescription>)";
}

}  // namespace veltoimpl
