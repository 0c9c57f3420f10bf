#pragma once

#include "setup/BodyDimensionRules.h"

#include <QString>
#include <QWidget>

#include <osg/ref_ptr>

#include <cstdint>
#include <memory>

class ActorModel;
class BoneLenListLineEdit;
class Ui_setBoneWidget;

// The body-dimension editor, the "骨  骼" page of the actor panel: the performer's 15 body
// dimensions measured on the current actor's skeleton, typed under the body-dimension rules,
// loaded from and saved to template files, and applied by rescaling the actor's bones.
class setBoneWidget : public QWidget
{
    Q_OBJECT
public:
    explicit setBoneWidget(QWidget *parent = nullptr);
    ~setBoneWidget() override;

    // Measures the actor's skeleton into the table; the foot slope of its rules becomes the
    // model's.
    void setActorModel(osg::ref_ptr<ActorModel> model);

    const BodyDimensions &values() const { return m_rules.m_values; }
    bool isInvalid() const { return invalid; }

    // The current actor, written by the actor panel.
    QString actorName;
    uint32_t suitNumber = 0;

public slots:
    void onApply();
    void onSaveToFile();
    void onLoadConfigureFile();
    void cellEditingFinished();
    bool calculateBoneLen(int nIndex, double dLen);
    void calculateBone_HIP_HEIGHT();
    void calculateBone_WINGSPAN();

private:
    void buildTable();
    void buildTemplateMenu();
    void refreshTable();
    // Every cell's number into the values; false, changing nothing, when a cell is empty.
    bool readTable();
    void loadTemplate(const QString &path);
    void markCellRefused(BoneLenListLineEdit *cell);
    void showResult(const QString &text, bool success);
    void clearResult();

    std::unique_ptr<Ui_setBoneWidget> ui;
    BodyDimensionRules m_rules;
    osg::ref_ptr<ActorModel> actorModel;
    bool invalid = true;
};
