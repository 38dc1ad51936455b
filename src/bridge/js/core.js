// Replaced by the full core piece together with the invoke transports.
void __SHELL_TEMPLATE_os_name__;
void __SHELL_TEMPLATE_protocol_scheme__;
