#pragma once
// The Brezal logo, drawn in code: a heath at dusk under the name. The landscape stretches with the
// widget (144 x 54 collapsed, 449 x 54 expanded); the lettering keeps its proportions.

#include <QWidget>

class LogoWidget : public QWidget {
public:
    explicit LogoWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
