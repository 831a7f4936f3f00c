export { CompletenessScreen, notFoundText } from './CompletenessScreen';
export { UnpairedGroups, transferRowId, type UnpairedGroupsProps } from './UnpairedGroups';
export { UntrackedDialog, untrackedGainText, type UntrackedDialogProps } from './UntrackedDialog';
export { UntrackedSummaryCard } from './UntrackedSummaryCard';
export { GapList, type GapListProps } from './GapList';
export * from './completeness';
