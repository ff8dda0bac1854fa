#pragma once

// Base of the engine's classes; they are owned through it and deleted by its virtual destructor.
class EngineObject {
public:
    EngineObject() = default;
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;
    virtual ~EngineObject() = default;
};
