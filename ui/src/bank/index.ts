export { isLoginError, firstStatementStart, periodMismatchText, kindCaption, clockTime, windowClosedText, type PeriodChoice } from './texts';
export { useBankConnection, isBankStateEvent, type BankConnection, type FetchRun } from './useBankConnection';
export { useGapFetch, gapRunKey, type GapFetch, type GapRun } from './useGapFetch';
export { GapRunText } from './GapRunText';
export { NewBankAccountList, accountDescription, type NewBankAccountListProps } from './NewBankAccountList';
