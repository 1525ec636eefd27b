#pragma once
// A value between min and max drawn as a bar; clamped, optionally whole numbers only.
#include "platform/engine/Component.h"
#include "platform/render/RenderList.h"
#include "platform/resources/Sprite.h"

namespace talvine::ui {

class Slider : public engine::Component {
public:
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    float value() const { return value_; }
    bool wholeNumbers() const { return whole_; }

    void setRange(float minValue, float maxValue); // value is clamped into the new range
    void setWholeNumbers(bool whole);
    void setValue(float v); // clamped to [min, max], rounded when whole numbers

    engine::Color trackColor = engine::Color::rgb(0x1b2350, 200);
    engine::Color fillColor = engine::Color::rgb(0x35d07f);
    resources::Sprite trackSprite;
    resources::Sprite fillSprite;
    render::Slice slice;

    void render(render::RenderList& out) const override;
    void describe(nlohmann::json& out) const override;

private:
    float clampValue(float v) const;
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

} // namespace talvine::ui
