#pragma once

// The 3D listener and settings of one connection.
struct SoundRender3DInfo {
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_Forward[3] = {0.0f, 0.0f, 1.0f};
    float m_Up[3] = {0.0f, 1.0f, 0.0f};
    float m_DistanceFactor = 1.0f;
    float m_RolloffScale = 1.0f;
};
