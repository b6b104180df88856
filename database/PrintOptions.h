#pragma once
// CPrintOptions ("PrintOptions"): what a print needs besides the view. Lengths are inches.
// None of its options is written with the model (the model file keeps only the set's name).
// SetOption posts nothing.
//
// The accessors act on the current instance (the current model's copy) when there is one, and
// on the process-wide set otherwise. Around the print dialog the caller takes a copy
// (ClonePrintOptions), and after OK makes the values the defaults of later models
// (ApplyPrintOptionsAsDefaults), or after Cancel puts the copy back (RestorePrintOptions).

#include "database/FixedOptionsProvider.h"

struct CPrintValues {
    float printWidth = 8.5f;
    float printHeight = 11.0f;
    bool computeSizeFromScale = false;
    // The scale pair: "SizeInModel" of the model prints as "SizeInPrint" on paper.
    float sizeInPrint = 1.0f;
    float sizeInModel = 1.0f;
    bool vectorMode = false;
    bool fitToPage = true;
    int32_t numberOfPages = 1;
    float lineWeight = 0.5f;
    float pixelsPerInch = 150.0f;
    bool sectionSlice = false;
    bool modelExtents = true;
    // Quality preset 0 to 4.
    int32_t printQuality = 0;
    double scaleAdjustment = 1.0;
    double qualityAdjustment = 1.0;
};

class CPrintOptions : public CFixedOptionsProvider<CPrintOptions, CPrintValues> {
public:
    static constexpr std::array<COptionField<CPrintValues>, 15> kOptions{{
        {L"PrintWidth", &CPrintValues::printWidth},
        {L"PrintHeight", &CPrintValues::printHeight},
        {L"ComputeSizeFromScale", &CPrintValues::computeSizeFromScale},
        {L"SizeInPrint", &CPrintValues::sizeInPrint},
        {L"SizeInModel", &CPrintValues::sizeInModel},
        {L"VectorMode", &CPrintValues::vectorMode},
        {L"FitToPage", &CPrintValues::fitToPage},
        {L"NumberOfPages", &CPrintValues::numberOfPages},
        {L"LineWeight", &CPrintValues::lineWeight},
        {L"PixelsPerInch", &CPrintValues::pixelsPerInch},
        {L"SectionSlice", &CPrintValues::sectionSlice},
        {L"ModelExtents", &CPrintValues::modelExtents},
        {L"PrintQuality", &CPrintValues::printQuality},
        {L"ScaleAdjustment", &CPrintValues::scaleAdjustment},
        {L"QualityAdjustment", &CPrintValues::qualityAdjustment},
    }};

    CString GetName() const override { return L"PrintOptions"; }
    bool SetOption(const CString& name, const orbisk::utils::CTypedValue& value) override
    {
        return StoreOption(name, value);
    }
    bool IsSavedWithModel(const CString&) const override { return false; }
    bool IsSecondaryFlagSet(const CString&) const override { return true; }

    static bool GetVectorMode() { return CurrentValues().vectorMode; }
    static void SetVectorMode(bool on) { CurrentValues().vectorMode = on; }
    static bool GetSectionSlice() { return CurrentValues().sectionSlice; }
    static void SetSectionSlice(bool on) { CurrentValues().sectionSlice = on; }
    static float GetSizeInPrint() { return CurrentValues().sizeInPrint; }
    static void SetSizeInPrint(float inches) { CurrentValues().sizeInPrint = inches; }
    static float GetSizeInModel() { return CurrentValues().sizeInModel; }
    static void SetSizeInModel(float inches) { CurrentValues().sizeInModel = inches; }
    static bool GetFitToPage() { return CurrentValues().fitToPage; }
    static void SetFitToPage(bool on) { CurrentValues().fitToPage = on; }
    static bool GetModelExtents() { return CurrentValues().modelExtents; }
    static void SetModelExtents(bool on) { CurrentValues().modelExtents = on; }
    static int GetPrintQuality() { return CurrentValues().printQuality; }
    static void SetPrintQuality(int preset) { CurrentValues().printQuality = preset; }
    static double GetQualityAdjustment() { return CurrentValues().qualityAdjustment; }
    static void SetQualityAdjustment(double factor) { CurrentValues().qualityAdjustment = factor; }
    static double GetScaleAdjustment() { return CurrentValues().scaleAdjustment; }
    static void SetScaleAdjustment(double factor) { CurrentValues().scaleAdjustment = factor; }
};

// A new copy of the current instance, which the caller owns; null when none is current.
std::unique_ptr<CPrintOptions> ClonePrintOptions();
// The current instance's values become the process-wide ones and those of the registered
// prototype, so that later models start with them; nothing when none is current.
void ApplyPrintOptionsAsDefaults();
// Every option of saved, by name, back into the current instance; false when none is current
// or saved is null.
bool RestorePrintOptions(const CPrintOptions* saved);
