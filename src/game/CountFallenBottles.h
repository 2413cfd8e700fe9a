#pragma once
// A marker behaviour the ground may carry; its reactions do nothing.

#include "engine/Object.h"

class CountFallenBottles : public eng::Behaviour {
public:
    /// Ignores every contact (the bottles count themselves).
    void onTriggerEnter(eng::Collider2D& other) override;
};
