export { OverviewScreen, OverviewView, type OverviewViewProps } from './OverviewScreen';
export { FirstStartSlot, type FirstStartProps } from './FirstStartSlot';
export { AttentionList } from './AttentionList';
export { CapitalCard } from './CapitalCard';
export { PeriodCard } from './PeriodCard';
export { CategoryBars, type CategoryBarsProps } from './CategoryBars';
export { LatestOperations } from './LatestOperations';
export * from './figures';
export { attentionKinds, attentionLines, foldLines, type AttentionKind, type AttentionLine, type WarningKind } from './attention';
