export { TaxScreen } from './TaxScreen';
export { SummaryCard, SelfPayList, SalaryForecastLine } from './SummaryCard';
export { MainBaseCard, InvestBaseCard, IisCard, ExemptBar } from './BaseCards';
export { TaxRows, type TaxRow } from './TaxRows';
export * from './taxText';
