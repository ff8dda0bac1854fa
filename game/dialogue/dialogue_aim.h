#pragma once
// Whom the player speaks to: the aim test of the use button against one character (the shot's
// test, without excluding points behind the player) and the reach of a conversation.

struct DialogueAim {
    bool aimed = false;
    // The point on the view ray level with the character, the end of the sight-line test.
    double x = 0, y = 0, z = 0;
};

// `eye` is the player's position, `view` the unit view direction, `character` the object's
// position (its base). The ray is met at the character's X plane, else at its Z plane; the
// character is aimed at when the meeting point lies within 50 units sideways and within 50 of
// 75 units above its base.
DialogueAim AimAtCharacter(const double eye[3], const double view[3], const float character[3]);

// True when the character's base is within about 316 units (squared distance below 100000).
bool WithinDialogueReach(const double eye[3], const float character[3]);
