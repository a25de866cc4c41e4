// The help viewer: one page of TOMOSU.HLP, looked up in the current directory and then
// beside the program.
#pragma once
#include "types/ui.h"

// The pages of TOMOSU.HLP, numbered as their sources help/NN.txt are.
enum class HelpTopic : int {
  kMainMenu = 1,            //  1 メインメニュー
  kCardDesign,              //  2 カード設計
  kFieldTable,              //  3 項目表
  kCoProcessSetting,        //  4 コプロセス設定
  kChildAndSourceCard,      //  5 子カード・コピー元
  kEntry,                   //  6 データ入力
  kRecord,                  //  7 カード表示
  kColours,                 //  8 表示色変更
  kCommandScreen,           //  9 コマンド画面
  kCsvImport,               // 10 CSVファイル読込
  kRelatedCard,             // 11 関連カード
  kPageLayout,              // 12 頁レイアウト
  kCoProcessInput,          // 13 コプロセス入力
  kProjection,              // 14 射影
  kJoin,                    // 15 結合
  kListFormat,              // 16 一覧書式
  kCardTable,               // 17 カード表検索
  kConstraint,              // 18 制約条件
  kBarShape,                // 19 スクロールバー形状
  kSearchConditions,        // 20 検索条件設定
  kEnvironment,             // 21 環境セット
  kLabelFormat,             // 22 ラベル書式
  kLabelItems,              // 23 ラベル書式の項目
  kExtendedMenu,            // 24 拡張メニュー
};

void ShowHelp(Ui& ui, HelpTopic topic);
