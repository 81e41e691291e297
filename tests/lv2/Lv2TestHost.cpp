/*
 * Loads one plug-in bundle into a lilv world and answers questions about the plug-in by querying
 * the RDF data in that world. The constructor finds the plug-in and loads its data files first,
 * because the queries see just what the world has loaded so far; presets are loaded later, when a
 * method asks for one. Instances and preset calls use the host's single URID map, so a number
 * stands for the same URI throughout. Single nodes are freed by a small owning wrapper, node
 * collections by hand after their strings are copied.
 */
#include "Lv2TestHost.h"

#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>

#include <stdexcept>

namespace lv2host
{
namespace
{
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

/** A node that frees itself. */
struct Node
{
    // Takes ownership of the node, which may be null when a lookup found nothing; callers test the
    // member before they read it. Copying is deleted because two owners would free the same node
    // twice.
    Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    operator const LilvNode*() const noexcept { return node; }
    LilvNode* node;
};
} // namespace

Lv2TestHost::Lv2TestHost (const std::string& bundlePath, const std::string& pluginUri)
    : uri (pluginUri),
      world (lilv_world_new())
{
    // lilv wants a bundle's URI with a trailing slash.
    Node bundle { lilv_new_file_uri (world, nullptr, (bundlePath + "/").c_str()) };
    // Loading this one bundle, and not lilv's whole search path, keeps installed plug-ins out of
    // the results.
    lilv_world_load_bundle (world, bundle);

    Node wanted { lilv_new_uri (world, pluginUri.c_str()) };
    // The plug-in found here belongs to the world. It is not freed separately and is valid just as
    // long as the world is.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), wanted);
    if (plugin == nullptr)
    {
        lilv_world_free (world);
        throw std::runtime_error ("no plug-in <" + pluginUri + "> in " + bundlePath);
    }

    // lilv reads a plug-in's data files when first asked about the plug-in;
    // its parameters' descriptions are in them too.
    lilv_world_load_resource (world, wanted);
}

Lv2TestHost::~Lv2TestHost() { lilv_world_free (world); }

std::unique_ptr<Lv2Instance> Lv2TestHost::createInstance (double sampleRate, int maxBlockLength)
{
    // The instance gets references to the world and the map, which is why it must not outlive this
    // host.
    return std::make_unique<Lv2Instance> (*plugin, *world, uridMap, sampleRate, maxBlockLength);
}

// Collects the objects of the plug-in's patch:writable statements. The URIs are copied into
// strings before the nodes are freed; a plug-in without such statements gives an empty vector.
std::vector<std::string> Lv2TestHost::writableParameters() const
{
    Node writable { lilv_new_uri (world, LV2_PATCH__writable) };
    std::vector<std::string> result;
    LilvNodes* nodes = lilv_plugin_get_value (plugin, writable);
    LILV_FOREACH (nodes, i, nodes)
    result.emplace_back (lilv_node_as_uri (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    return result;
}

std::vector<ScalePoint> Lv2TestHost::scalePoints (const std::string& parameter) const
{
    Node subject { lilv_new_uri (world, parameter.c_str()) };
    Node scalePoint { lilv_new_uri (world, LV2_CORE__scalePoint) };
    Node label { lilv_new_uri (world, rdfsLabel) };
    Node value { lilv_new_uri (world, rdfValue) };

    std::vector<ScalePoint> result;
    // Each scale point is a node of its own that carries an rdfs:label and an rdf:value, so it
    // takes one query for the points and two more per point. A parameter without points gives an
    // empty vector.
    LilvNodes* points = lilv_world_find_nodes (world, subject, scalePoint, nullptr);
    LILV_FOREACH (nodes, i, points)
    {
        const LilvNode* point = lilv_nodes_get (points, i);
        Node pointLabel { lilv_world_get (world, point, label, nullptr) };
        Node pointValue { lilv_world_get (world, point, value, nullptr) };
        if (pointLabel.node == nullptr || pointValue.node == nullptr)
            throw std::runtime_error ("a scale point of " + parameter + " lacks its label or value");
        result.push_back ({ lilv_node_as_string (pointLabel), lilv_node_as_float (pointValue) });
    }
    lilv_nodes_free (points);
    return result;
}

// Looks up one value by subject and predicate and throws if there is none, so a missing minimum or
// maximum cannot pass for a number.
float Lv2TestHost::parameterNumber (const std::string& parameter, const char* predicateUri) const
{
    Node subject { lilv_new_uri (world, parameter.c_str()) };
    Node predicate { lilv_new_uri (world, predicateUri) };
    Node number { lilv_world_get (world, subject, predicate, nullptr) };
    if (number.node == nullptr)
        throw std::runtime_error (parameter + " has no " + predicateUri);
    return lilv_node_as_float (number);
}

void Lv2TestHost::savePreset (Lv2Instance& instance, const std::string& presetUri, const std::string& label,
                              const std::string& folder, const std::string& fileName)
{
    const LV2_Feature* features[] { uridMap.mapFeature(), uridMap.unmapFeature(), nullptr };
    // The null value callback is what leaves port values out of the preset, and the null
    // directories mean that no folders are offered for files of the state.
    LilvState* state =
        lilv_state_new_from_instance (plugin, instance.lilvInstance(), uridMap.mapData(), nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    if (state == nullptr)
        throw std::runtime_error ("lilv could not take the instance's state");
    lilv_state_set_label (state, label.c_str());
    // Saving needs both directions of the map: the state holds numeric URIDs, while the file has
    // to name URIs.
    auto* unmap = static_cast<LV2_URID_Unmap*> (uridMap.unmapFeature()->data);
    const int failed =
        lilv_state_save (world, uridMap.mapData(), unmap, state, presetUri.c_str(), folder.c_str(), fileName.c_str());
    // The state is freed before the result is checked, so the throw below does not leak it.
    lilv_state_free (state);
    if (failed != 0)
        throw std::runtime_error ("lilv could not save the preset " + presetUri);
}

std::vector<std::string> Lv2TestHost::presets() const
{
    Node presetClass { lilv_new_uri (world, LV2_PRESETS__Preset) };
    LilvNodes* related = lilv_plugin_get_related (plugin, presetClass);
    std::vector<std::string> result;
    LILV_FOREACH (nodes, i, related)
    result.emplace_back (lilv_node_as_uri (lilv_nodes_get (related, i)));
    lilv_nodes_free (related);
    // Sorting makes the result independent of the order in which lilv lists the presets.
    std::sort (result.begin(), result.end());
    return result;
}

std::string Lv2TestHost::presetLabel (const std::string& presetUri) const
{
    Node preset { lilv_new_uri (world, presetUri.c_str()) };
    // A preset's own file is read when the preset is loaded as a resource, so this has to come
    // before the label query. A preset without a label gives an empty string.
    lilv_world_load_resource (world, preset);
    Node label { lilv_new_uri (world, rdfsLabel) };
    Node value { lilv_world_get (world, preset, label, nullptr) };
    return value.node == nullptr ? std::string() : lilv_node_as_string (value);
}

void Lv2TestHost::loadPreset (Lv2Instance& instance, const std::string& presetUri)
{
    Node preset { lilv_new_uri (world, presetUri.c_str()) };
    lilv_world_load_resource (world, preset);
    LilvState* state = lilv_state_new_from_world (world, uridMap.mapData(), preset);
    if (state == nullptr)
        throw std::runtime_error ("lilv found no state for " + presetUri);
    const LV2_Feature* features[] { uridMap.mapFeature(), uridMap.unmapFeature(), nullptr };
    // The null callback means that no port values are set; the settings arrive through the
    // plug-in's state interface. The features give the plug-in the same URID map as the one the
    // state was read with.
    lilv_state_restore (state, instance.lilvInstance(), nullptr, nullptr, 0, features);
    lilv_state_free (state);
}
} // namespace lv2host
