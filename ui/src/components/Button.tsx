import type { ComponentChildren, JSX } from 'preact';
import { cx } from './cx';
import { Icon, type IconName } from './icons';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger';
export type ButtonSize = 'sm' | 'md' | 'icon';

export type ButtonProps = Omit<JSX.ButtonHTMLAttributes<HTMLButtonElement>, 'icon' | 'size'> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  icon?: IconName | undefined;
  children?: ComponentChildren;
};

export function buttonClass(variant: ButtonVariant, size: ButtonSize, extra?: unknown): string {
  return cx('btn', `btn-${variant}`, `btn-${size}`, extra);
}

export function Button({ variant = 'secondary', size = 'md', icon, type = 'button', class: cls, children, ...rest }: ButtonProps) {
  return (
    <button type={type} class={buttonClass(variant, size, cls)} {...rest}>
      {icon && <Icon name={icon} />}
      {children}
    </button>
  );
}

export function LinkButton({ class: cls, type = 'button', ...rest }: JSX.ButtonHTMLAttributes<HTMLButtonElement>) {
  return <button type={type} class={cx('link-button', cls)} {...rest} />;
}
