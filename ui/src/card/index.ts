export {
  categoryKinds, categoryKindLabels, categoryKindHints, kindsForSide, choosableCategories, byKind,
  RULE_HELP, OWN_CODE, ownGroupLabel, type CategoryKind,
} from './categories';
export { opsCount } from '../format/numbers';
export { CategorySelect, newCategoryText, type CategorySelectProps } from './CategorySelect';
export { RuleEffect, effectHeadline, manualLine, ruleLimitsHint, type RuleEffectProps } from './RuleEffect';
export { RuleDialog, PREVIEW_SETTLE_MS, type RuleDialogProps } from './RuleDialog';
export { NewCategoryDialog, type NewCategoryDialogProps, type CreatedCategory } from './NewCategoryDialog';
export { CategoryChoice } from './CategoryChoice';
export { NamingSlot, type NamingSlotProps } from './NamingSlot';
export { OperationCard, type OperationCardProps } from './OperationCard';
export { DialogForm, type DialogFormProps } from '../components/DialogForm';
