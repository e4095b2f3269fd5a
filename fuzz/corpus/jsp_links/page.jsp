<%@ page errorPage="/error.jsp" import="java.util.*" %>
<%@ include file="header.jspf" %><%@ taglib uri="/WEB-INF/tags.tld" prefix="t" %>
<jsp:include page="menu.jsp" flush="true"/><jsp:forward page='/next.jsp'>
<jsp:param name="a" value="b"/></jsp:forward>
<jsp:plugin type="applet" code="A.class" codebase="/applets" archive="a.jar"></jsp:plugin>
<%-- <jsp:include page="hidden.jsp"/> --%><% out.print("x"); %>