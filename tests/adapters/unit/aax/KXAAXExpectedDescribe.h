#pragma once

#include <string>
#include <vector>

/** What the product's describe step must tell a host, call by call, as the harness logs it.
    Shared by the in-process test and the host test of the built library. */
namespace KXAAXExpected
{
/** The calls that describe the component of one type. map is the name of the component's
    property map, typeCode the effective type code, stem the stem format as the log prints it,
    stateSize the engine's bytes, nativeId the native plug-in id; AudioSuite ids are given to
    the mono component only. */
inline std::vector<std::string> componentCalls (const std::string& map, const std::string& typeCode, const std::string& stem,
                                                int stateSize, const std::string& nativeId, bool mono)
{
    const std::string ids = "[('KXQ ' " + typeCode + " 'Dsp1'), ('KXQ ' " + typeCode + " 'Nat1')]";
    std::vector<std::string> calls {
        "Component.Clear()",
        "Component.NewPropertyMap() -> " + map,
        "Component.AddAudioIn(0)",
        "Component.AddAudioOut(1)",
        "Component.AddAudioBufferLength(2)",
        "Component.AddClock(3)",
        "Component.AddDataInPort(4, 256, 1)",
        "Component.AddPrivateData(6, 8, 0)",
        "Component.AddPrivateData(5, " + std::to_string (stateSize) + ", 0)",
        "Component.AddPrivateData(7, 56, 0)",
        map + ".AddProperty(56, 0)",
        "Component.AddMeters(8, ['cin '], 1)",
        map + ".AddProperty(51, " + stem + ")",
        map + ".AddProperty(52, " + stem + ")",
        map + ".AddProperty(60, 1)",
        map + ".AddProperty(13, " + nativeId + ")",
    };
    if (mono)
        calls.push_back (map + ".AddProperty(14, 'ASRF')");
    calls.push_back (map + ".AddPropertyWithIDArray(22, " + ids + ")");
    calls.push_back (map + ".AddPropertyWithIDArray(23, " + ids + ")");
    calls.push_back ("Component.AddProcessProc_Native(process, " + map + ", init)");
    calls.push_back ("Effect.AddComponent(component)");
    return calls;
}

/** The whole describe step of the product, in call order. */
inline std::vector<std::string> describeCalls (int monoStateSize, int stereoStateSize)
{
    std::vector<std::string> calls { "Collection.NewDescriptor()", "Effect.NewComponentDescriptor()" };
    for (const auto& line : componentCalls ("Map1", "'ZKD1'", "1", monoStateSize, "'Nat1'", true))
        calls.push_back (line);
    for (const auto& line : componentCalls ("Map2", "'ZKD2'", "65538", stereoStateSize, "'Nat2'", false))
        calls.push_back (line);
    for (const char* line : {
             "Effect.NewPropertyMap() -> Map3",
             "Map3.AddProperty(11, 'KXQ ')",
             "Map3.AddProperty(12, 'ZKD1')",
             "Effect.AddProcPtr(proc, 5)",
             "Map3.AddProperty(306, 1)",
             "Effect.AddProcPtr(proc, 1)",
             "Effect.AddProcPtr(proc, 0)",
             "Effect.AddResourceInfo(1, \"pt_page_layout.xml\")",
             "Effect.AddCategory(0x2002)",
             "Effect.AddName(\"WQ Tarvel DI\")",
             "Effect.AddName(\"WQTarvelDI\")",
             "Effect.AddName(\"TarvelDI\")",
             "Effect.AddName(\"T-DI\")",
             "Effect.SetProperties(Map3)",
             "Effect.NewPropertyMap() -> Map4",
             "Map4.AddProperty(200, 0)",
             "Map4.AddProperty(201, 0)",
             "Effect.AddMeterDescription('cin ', \"Comp Input\", Map4)",
             "Collection.AddEffect(\"com.vorlund.aax.KXShell.TarvelDI.v4\", effect)",
             "Collection.SetManufacturerName(\"Vorlund\")",
             "Collection.AddPackageName(\"TarvelDI\")" })
        calls.emplace_back (line);
    return calls;
}

/** The effect id the collection holds. */
constexpr const char* kEffectId = "com.vorlund.aax.KXShell.TarvelDI.v4";
} // namespace KXAAXExpected
