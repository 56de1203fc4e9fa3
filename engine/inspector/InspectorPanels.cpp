// The inspector's panels: controls, frame-time graph, object tree and the selected object's fields.

#include "engine/inspector/Inspector.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include <imgui.h>
#include <imgui_stdlib.h>
#include <nlohmann/json.hpp>

#include "engine/editing/Editing.h"
#include "engine/editing/HotReload.h"
#include "engine/platform/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/World.h"

namespace vorn {
namespace {

// Searches with a comparison that folds case on both sides, so "DOOR" finds "door_02". DrawTree
// calls it just when the search text is not empty.
bool ContainsNoCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               // std::tolower is undefined for negative values other than EOF, and a plain char
               // holding a non-ASCII byte can be negative, hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

// A field named speed with the unit m/s becomes "speed (m/s)"; without a unit the bare name is
// used.
std::string Label(const FieldInfo& field) {
    std::string label = field.name;
    if (!field.editor.unit.empty()) label += " (" + field.editor.unit + ")";
    return label;
}

/// Whether a VornReadOnly rule greys the field out now, and whether it hides it instead.
void ReadOnlyState(const Component& component, const ComponentType& type, const FieldInfo& field,
                   bool& readOnly, bool& hidden) {
    readOnly = field.editor.readOnly;
    hidden = false;
    const VornReadOnly& rule = field.editor.readOnlyRule;
    // A field that isn't read-only, or is read-only without a condition, keeps its fixed state and
    // is never hidden.
    if (!readOnly || rule.ConditionPropertyName.empty()) return;
    const FieldInfo* condition = type.FindField(rule.ConditionPropertyName);
    // A condition name the type doesn't have gives a null value, which counts as off below, just
    // like a condition that isn't a bool.
    const nlohmann::json value = condition ? ReadField(component, *condition) : nlohmann::json();
    const bool on = value.is_boolean() && value.get<bool>();
    // With Inverse false the field is locked while the condition is off; with Inverse true it is
    // locked while the condition is on. Condition on and Inverse false gives true == false, so the
    // field is editable.
    readOnly = on == rule.Inverse;
    hidden = readOnly && rule.DisableOnFalse;
}

} // namespace

// Must run between ImGui::NewFrame and ImGui::Render, as Draw does. Pause, step count and time
// scale are the inspector's own members and change at once, while a reload is queued for
// ApplyPending.
void Inspector::DrawPanels() {
    const ImGuiIO& io = ImGui::GetIO();
    // FirstUseEver places the window once and then leaves it where the user drags it. The
    // constructor turns off the ini file, so these defaults apply again on the next start.
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    // Takes 45% of the display width up to a cap: 360 at a width of 800, but 460 at 1920, where
    // 45% would be 864.
    ImGui::SetNextWindowSize(ImVec2(std::min(460.0f, io.DisplaySize.x * 0.45f), io.DisplaySize.y - 20),
                             ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector (F1)")) {
        ImGui::Checkbox("Pause", &paused);
        ImGui::SameLine();
        // Step can be clicked just while paused. Clicks add up in stepFrames until the window run
        // consumes them.
        ImGui::BeginDisabled(!paused);
        if (ImGui::Button("Step")) ++stepFrames;
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::SetNextItemWidth(140);
        ImGui::SliderFloat("Time scale", &timeScale, 0.05f, 4.0f, "%.2f", ImGuiSliderFlags_Logarithmic);
        ImGui::Checkbox("Physics debug (F3)", &physicsDebug);
        ImGui::SameLine();
        if (ImGui::Button("Reload level (F5)"))
            pending_.push_back([this] {
                // The constructor accepts a null hotReload, in which case the button does nothing.
                if (!hotReload_) return;
                status_ = hotReload_->ReloadNow() ? "reloaded" : "not reloaded: " + hotReload_->lastError();
            });
        // Goes through "%s" because an error text may contain percent signs, which ImGui would
        // otherwise read as format codes.
        if (!status_.empty()) ImGui::TextWrapped("%s", status_.c_str());
        DrawFrameGraph();
        ImGui::Separator();
        DrawTree();
    }
    // ImGui requires End even when Begin returned false for a collapsed window, so it stays
    // outside the if.
    ImGui::End();

    // DrawSelection dereferences selected_ without a test of its own, so this check is its
    // precondition. Once the object is destroyed the window is no longer drawn.
    if (GameObject* object = selected_.get()) {
        // The pivot (1, 0) makes the position refer to the window's top right corner, which keeps
        // a margin of 10 to the right edge whatever the width.
        ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 10, 10), ImGuiCond_FirstUseEver, ImVec2(1, 0));
        ImGui::SetNextWindowSize(ImVec2(std::min(480.0f, io.DisplaySize.x * 0.45f), io.DisplaySize.y - 20),
                                 ImGuiCond_FirstUseEver);
        if (ImGui::Begin("Object")) DrawSelection();
        ImGui::End();
        (void)object;
    }
}

// Reads the ring buffer that RecordFrameTime fills. Slots not yet written hold 0 and must not
// count as measured frames.
void Inspector::DrawFrameGraph() {
    float worst = 0.0f, sum = 0.0f;
    int measured = 0;
    for (float ms : frameTimes_) {
        worst = std::max(worst, ms);
        sum += ms;
        // The comparison adds 1 or 0. After three frames of 16, 17 and 18 ms the average is 51 / 3
        // = 17, not 51 divided by all 240 slots.
        measured += ms > 0.0f;
    }
    char overlay[64];
    std::snprintf(overlay, sizeof overlay, "avg %.1f ms  max %.1f ms", measured ? sum / measured : 0.0f,
                  worst);
    // frameTimeHead_ is the next slot to be overwritten, so once the buffer is full it is the
    // oldest sample, and passing it as the offset plots old to new. The scale reaches at least
    // 33.4 ms, so short frames aren't stretched to full height; a longer worst frame raises it.
    ImGui::PlotLines("##frames", frameTimes_.data(), static_cast<int>(frameTimes_.size()), frameTimeHead_,
                     overlay, 0.0f, std::max(33.4f, worst), ImVec2(ImGui::GetContentRegionAvail().x, 60));
}

// An empty search box shows the hierarchy; typed text replaces it with a flat list of matching
// objects. Clicking an entry changes selected_ at once, since that touches nothing in the game.
void Inspector::DrawTree() {
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##search", "search objects", &search_);
    ImGui::BeginChild("tree", ImVec2(0, 0), false);
    World& world = engine_.world();
    if (!search_.empty()) {
        world.ForEachObject([&](GameObject& go) {
            // Matches the object's own name, although the row shows its path. Only the object's
            // own flag is tested, so a child of a hidden parent can be found here while the tree
            // leaves it out.
            if (go.hideInHierarchy || !ContainsNoCase(go.name, search_)) return;
            const std::string path = ObjectPath(go);
            // Equal paths would give equal ImGui ids, so the object's address keeps the rows
            // apart.
            ImGui::PushID(&go);
            if (ImGui::Selectable(path.c_str(), selected_.get() == &go)) selected_ = &go;
            ImGui::PopID();
        });
    } else {
        world.ForEachObject([&](GameObject& go) {
            // Starts at the roots only; DrawTreeNode reaches the rest through their children.
            // Without the test a child would appear a second time at top level.
            if (!go.transform().parent()) DrawTreeNode(go);
        });
    }
    ImGui::EndChild();
}

void Inspector::DrawTreeNode(GameObject& object) {
    // Returning here also leaves out the whole subtree below the object.
    if (object.hideInHierarchy) return;
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (object.transform().children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    // The push and the pop further down test the same condition and must agree, or ImGui's style
    // stack goes out of balance. Nothing between them changes the active state.
    if (!object.activeInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The address is the node's id, so objects with the same name expand independently and a
    // rename keeps the node open.
    const bool expanded = ImGui::TreeNodeEx(&object, flags, "%s", object.name.c_str());
    if (!object.activeInHierarchy()) ImGui::PopStyleColor();
    // Refers to the last item, so it must directly follow TreeNodeEx. A click that just toggles
    // the arrow doesn't select.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &object;
    // TreePop belongs only to a node that was open. Leaf nodes count as open, so they reach it as
    // well.
    if (!expanded) return;
    for (Transform* child : object.transform().children())
        DrawTreeNode(child->gameObject());
    ImGui::TreePop();
}

// Draws the selected object from local copies of its values and queues a change when a widget
// reports one. selected_ must not be null.
void Inspector::DrawSelection() {
    GameObject& object = *selected_.get();
    // Error keys hold a component index and a field name but no object, so old messages would
    // otherwise appear under the same field of the newly selected object.
    if (errorsFor_ != &object) {
        fieldErrors_.clear();
        saveStatus_.clear();
        errorsFor_ = &object;
    }
    ImGui::Text("%s%s", ObjectPath(object).c_str(), edits_.HasAny(object) ? "  (edited, not saved)" : "");
    // Queued actions capture this Ref instead of the reference, because the object may be
    // destroyed before ApplyPending runs them; they then find null and do nothing.
    Ref<GameObject> target = &object;
    bool active = object.activeSelf();
    if (ImGui::Checkbox("active", &active)) {
        pending_.push_back([this, target, active] {
            if (GameObject* go = target.get()) {
                go->SetActive(active);
                edits_.Active(*go);
            }
        });
    }
    ImGui::SameLine();
    ImGui::TextDisabled("tag %s, layer %d", object.tag.c_str(), object.layer());
    if (ImGui::Button("Save to level file")) {
        Ref<GameObject> target = &object;
        // Actions run in the order they were queued, so edits submitted before the click are
        // applied before the save. The level path is built when the action runs.
        pending_.push_back([this, target] {
            GameObject* go = target.get();
            if (!go) return;
            LevelManager& levels = engine_.levels();
            const auto file = levels.contentRoot() / "levels" / (levels.activeLevelName() + ".json");
            if (auto e = SaveObject(*go, file, edits_)) {
                saveStatus_ = e->ToString();
                Log::Error(saveStatus_);
            } else {
                // Edits are forgotten only after a successful save, so after a failure the object
                // remains marked as edited and can be saved again.
                edits_.Forget(*go);
                saveStatus_ = "saved to " + file.string();
                Log::Info("inspector: '" + go->name + "' " + saveStatus_);
                // Our own write is not an edit to reload.
                if (hotReload_) hotReload_->Acknowledge();
            }
        });
    }
    if (!saveStatus_.empty()) ImGui::TextWrapped("%s", saveStatus_.c_str());
    // The local pose, as the level file gives it (rotation in Euler degrees).
    const Transform& t = object.transform();
    float position[3] = {t.localPosition().x, t.localPosition().y, t.localPosition().z};
    // The angles are derived from the stored rotation in each frame; the widget never holds a
    // rotation of its own.
    const Vector3 euler = EulerAngles(t.localRotation());
    float rotation[3] = {euler.x, euler.y, euler.z};
    float scale[3] = {t.localScale().x, t.localScale().y, t.localScale().z};
    const bool moved = ImGui::DragFloat3("position (m)", position, 0.01f);
    const bool turned = ImGui::DragFloat3("rotation (deg)", rotation, 0.5f);
    const bool scaled = ImGui::DragFloat3("scale", scale, 0.01f);
    if (moved || turned || scaled) {
        const Vector3 p(position[0], position[1], position[2]), r(rotation[0], rotation[1], rotation[2]),
            s(scale[0], scale[1], scale[2]);
        // The three flags travel with the values so that only the dragged part is written.
        // Dragging the position thus doesn't send the rotation through Euler angles and back, nor
        // put back a scale that changed in the meantime.
        pending_.push_back([this, target, p, r, s, moved, turned, scaled] {
            GameObject* go = target.get();
            if (!go) return;
            if (moved) go->transform().SetLocalPosition(p);
            if (turned) go->transform().SetLocalRotation(Euler(r.x, r.y, r.z));
            if (scaled) go->transform().SetLocalScale(s);
            edits_.Pose(*go);
        });
    }
    ImGui::Separator();
    int index = 0;
    for (const auto& c : object.components()) {
        // The transform is already shown as the pose above. It is skipped before index++ and so
        // takes no number: the first other component is 0, and that index goes into ImGui ids and
        // error keys.
        if (c.get() == &object.transform()) continue;
        DrawComponent(*c, index++);
    }
}

// Chooses a widget for each field from its type name and current JSON value, then lists the
// callable methods. Widgets edit copies, and a refused value disappears when the next frame reads
// the component again.
void Inspector::DrawComponent(Component& component, int index) {
    const ComponentType* type = TypeRegistry::Of(component);
    ImGui::PushID(index);
    const std::string title = type ? type->name : std::string("(unregistered component)");
    // The header comes first in the condition so that an unregistered component still shows its
    // title. Without a type there are no fields or methods to draw, and the early return needs its
    // own PopID.
    if (!ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen) || !type) {
        ImGui::PopID();
        return;
    }
    const std::string file =
        (engine_.levels().contentRoot() / "levels" / (engine_.levels().activeLevelName() + ".json")).string();
    Ref<Component> target = &component;
    // Queues one field write. The action outlives this call, so it owns the value, key and path
    // and finds the component through a Ref; the raw field pointer must stay valid until
    // ApplyPending.
    auto submit = [this, target, file](const FieldInfo* field, nlohmann::json value, std::string key) {
        pending_.push_back([this, target, file, field, value = std::move(value), key = std::move(key)] {
            Component* c = target.get();
            if (!c) return;
            auto it = std::find_if(fieldErrors_.begin(), fieldErrors_.end(),
                                   [&](auto& e) { return e.first == key; });
            // Keeps at most one message per key: a failure adds or replaces it, and a success
            // erases the one left by an earlier attempt.
            if (auto e = WriteField(*c, *field, value, file, &edits_)) {
                Log::Error(e->ToString());
                if (it == fieldErrors_.end())
                    fieldErrors_.emplace_back(key, e->message);
                else
                    it->second = e->message;
            } else if (it != fieldErrors_.end()) {
                fieldErrors_.erase(it);
            }
        });
    };
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
        bool enabled = behaviour->enabled();
        if (ImGui::Checkbox("enabled", &enabled)) {
            pending_.push_back([this, target, enabled] {
                // Casts again because the Ref may have become null by then; dynamic_cast of a null
                // pointer gives null, so one test covers both cases.
                if (auto* b = dynamic_cast<Behaviour*>(target.get())) {
                    b->set_enabled(enabled);
                    edits_.Enabled(*b);
                }
            });
        }
    }
    for (const FieldInfo* field : type->AllFields()) {
        const FieldEditorInfo& editor = field->editor;
        // Headers are drawn before the hidden test, so hiding the first field of a group doesn't
        // take away the heading of the fields after it.
        if (!editor.header.empty()) {
            ImGui::Spacing();
            ImGui::TextColored(ImVec4(0.55f, 0.8f, 1.0f, 1.0f), "%s", editor.header.c_str());
            ImGui::Separator();
        }
        if (!editor.subHeader.empty()) ImGui::TextDisabled("%s", editor.subHeader.c_str());
        bool readOnly = false, hidden = false;
        ReadOnlyState(component, *type, *field, readOnly, hidden);
        // Must stay ahead of PushID and BeginDisabled, since continue skips the calls that close
        // them.
        if (hidden) continue;
        // For example "2/speed": the index separates two components of the same type on one
        // object.
        const std::string key = std::to_string(index) + "/" + field->name;
        const std::string label = Label(*field);
        const nlohmann::json value = ReadField(component, *field);
        const std::string& kind = field->ops->typeName;
        ImGui::PushID(field->name.c_str());
        ImGui::BeginDisabled(readOnly);
        // The branches test the JSON shape as well as the type name. A value that doesn't fit,
        // such as a null where a bool is expected, falls through to the JSON text box at the end.
        if (kind == "bool" && value.is_boolean()) {
            bool v = value.get<bool>();
            if (ImGui::Checkbox(label.c_str(), &v)) submit(field, v, key);
        } else if ((kind == "integer" || kind == "unsigned integer") && value.is_number_integer()) {
            int v = value.get<int>();
            const bool changed = editor.hasRange
                                     ? ImGui::SliderInt(label.c_str(), &v, static_cast<int>(editor.min),
                                                        static_cast<int>(editor.max))
                                     : ImGui::InputInt(label.c_str(), &v);
            if (changed) submit(field, v, key);
        } else if (kind == "number" && value.is_number()) {
            float v = value.get<float>();
            // A declared range gives a slider between its ends; without one the value is dragged
            // in steps of 0.01.
            const bool changed = editor.hasRange
                                     ? ImGui::SliderFloat(label.c_str(), &v, static_cast<float>(editor.min),
                                                          static_cast<float>(editor.max))
                                     : ImGui::DragFloat(label.c_str(), &v, 0.01f);
            if (changed) submit(field, v, key);
        } else if (kind == "text" && value.is_string()) {
            std::string v = value.get<std::string>();
            // The input box below has a single line, so this type's text is also shown wrapped in
            // full.
            if (type->name == "CommentTool") ImGui::TextWrapped("%s", v.c_str());
            // Submits on Enter instead of at each keystroke. ImGui keeps its own buffer while the
            // box is active, so filling v again in each frame doesn't lose what is being typed.
            if (ImGui::InputText(label.c_str(), &v, ImGuiInputTextFlags_EnterReturnsTrue))
                submit(field, v, key);
        } else if ((kind == "3-vector" || kind == "rotation" || kind == "colour" || kind == "2-vector" ||
                    kind == "4-vector") &&
                   value.is_array() && value.size() >= 2 && value.size() <= 4) {
            // Four slots because ColorEdit4 accesses four floats even for a three-part colour. The
            // size test above keeps the copy loop within them.
            float v[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < value.size(); ++i)
                v[i] = value[i].get<float>();
            bool changed = false;
            if (kind == "colour")
                changed = ImGui::ColorEdit4(label.c_str(), v);
            else if (value.size() == 2)
                changed = ImGui::DragFloat2(label.c_str(), v, 0.01f);
            else if (value.size() == 3)
                changed = ImGui::DragFloat3(label.c_str(), v, 0.01f);
            else
                changed = ImGui::DragFloat4(label.c_str(), v, 0.01f);
            if (changed) {
                nlohmann::json out = nlohmann::json::array();
                // Writes back as many numbers as were read, so a three-part value stays three long
                // and the unused slot is dropped.
                for (size_t i = 0; i < value.size(); ++i)
                    out.push_back(v[i]);
                submit(field, out, key);
            }
        } else if (field->ops->choices && value.is_string()) {
            const std::vector<std::string>& choices = *field->ops->choices;
            const std::string current = value.get<std::string>();
            if (ImGui::BeginCombo(label.c_str(), current.c_str())) {
                // Picking the current choice again submits nothing, so it doesn't count as an
                // edit.
                for (const std::string& choice : choices)
                    if (ImGui::Selectable(choice.c_str(), choice == current) && choice != current)
                        submit(field, choice, key);
                ImGui::EndCombo();
            }
        } else {
            // Everything else (masks, references, lists, records) is edited as its level JSON.
            std::string text = value.dump();
            if (ImGui::InputText(label.c_str(), &text, ImGuiInputTextFlags_EnterReturnsTrue)) {
                Ref<Component> t = target;
                // Can't go through submit, which takes a finished JSON value: here the typed text
                // itself is handed to WriteFieldText, so text it rejects ends up as an error under
                // the field. The error bookkeeping matches submit's.
                pending_.push_back([this, t, field, file, text, key] {
                    Component* c = t.get();
                    if (!c) return;
                    auto it = std::find_if(fieldErrors_.begin(), fieldErrors_.end(),
                                           [&](auto& e) { return e.first == key; });
                    if (auto e = WriteFieldText(*c, *field, text, file, &edits_)) {
                        Log::Error(e->ToString());
                        if (it == fieldErrors_.end())
                            fieldErrors_.emplace_back(key, e->message);
                        else
                            it->second = e->message;
                    } else if (it != fieldErrors_.end()) {
                        fieldErrors_.erase(it);
                    }
                });
            }
        }
        ImGui::EndDisabled();
        // Asks about the last item drawn, so it has to come before the error lines below. A tip
        // reads like "speed: number, 0 to 10, m/s".
        if (ImGui::IsItemHovered()) {
            std::string tip = field->name + ": " + kind;
            if (editor.hasRange) {
                char range[64];
                std::snprintf(range, sizeof range, ", %g to %g", editor.min, editor.max);
                tip += range;
            }
            if (!editor.unit.empty()) tip += ", " + editor.unit;
            if (readOnly) tip += ", read-only";
            ImGui::SetTooltip("%s", tip.c_str());
        }
        // The message stays under the field until a write to the same key succeeds or another
        // object is selected.
        for (const auto& [errorKey, message] : fieldErrors_)
            if (errorKey == key) ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", message.c_str());
        ImGui::PopID();
    }
    // Entry points: the methods timers and animation events may call.
    std::vector<const MethodInfo*> methods;
    // Walks from the component's own type up through its bases, so inherited methods are listed
    // after its own.
    for (const ComponentType* t = type; t; t = t->Base())
        for (const MethodInfo& m : t->methods)
            methods.push_back(&m);
    if (!methods.empty()) {
        ImGui::Spacing();
        ImGui::TextDisabled("Methods");
        // Static because a typed argument must survive from frame to frame until the button is
        // pressed. The key is type and method name, so components of the same type share what was
        // typed.
        static std::map<std::string, MethodArgument> arguments;
        for (const MethodInfo* method : methods) {
            ImGui::PushID(method->name.c_str());
            MethodArgument& argument = arguments[type->name + "." + method->name];
            // A new map entry starts with default values, so the kind is set from the method's
            // declared parameter before the argument is shown or passed on.
            argument.kind = method->parameter;
            if (method->parameter == MethodArgument::Kind::Float) {
                ImGui::SetNextItemWidth(80);
                ImGui::InputFloat("##arg", &argument.floatValue);
                ImGui::SameLine();
            } else if (method->parameter == MethodArgument::Kind::Int) {
                ImGui::SetNextItemWidth(80);
                ImGui::InputInt("##arg", &argument.intValue);
                ImGui::SameLine();
            } else if (method->parameter == MethodArgument::Kind::String) {
                ImGui::SetNextItemWidth(120);
                ImGui::InputText("##arg", &argument.stringValue);
                ImGui::SameLine();
            }
            if (ImGui::Button(method->name.c_str())) {
                // Captures a copy of the argument, although the local name is a reference, so
                // typing after the click doesn't change a call already queued.
                pending_.push_back([target, method, argument] {
                    Component* c = target.get();
                    if (!c) return;
                    // An exception leaving this action would end ApplyPending's loop and lose the
                    // actions queued behind it, so it is logged with the method and object name
                    // instead.
                    try {
                        method->call(*c, argument);
                    } catch (const std::exception& e) {
                        Log::Error("inspector: " + method->name + " on '" + c->gameObject().name +
                                   "': " + e.what());
                    }
                });
            }
            ImGui::PopID();
        }
    }
    ImGui::PopID();
}

} // namespace vorn
